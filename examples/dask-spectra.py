#!/usr/bin/python3
"""Annotates spectra files on a Dask cluster through the masstools module and writes the merged
TSV, byte for byte what `emfind --spectra=PATH --format=tsv` (same options) prints on one
machine.

    dask-spectra.py [--scheduler ADDRESS] [--workers N] [--part-size N] [-o OUT]
                    [emfind's ranking options] PATH...

PATH is a spectra file (MGF, MSP, MassBank record, mzML) or a folder of them, read here in
emfind's order. The spectra, numbered as emfind numbers them (Spectrum.number), are cut into parts
of --part-size spectra; a part travels to a worker as its Spectrum records, so the workers
need the masstools module but not the files. Without --scheduler the parts run on a
LocalCluster of --workers processes; with it, on the cluster whose scheduler listens there
(e.g. tcp://10.0.0.5:8786, started by `dask-scheduler` and `dask-worker`). A line per
finished part on stderr shows the progress; bad entries are named there as emfind names
them, and the exit status is 1 when one was skipped, as emfind's.
"""

import argparse
import sys

import masstools

# emfind's ranking options and the keyword of masstools.spectrum_tsv each sets.
OPTIONS = [("--ion", "ion", str), ("--top", "top", int), ("--elements", "elements", str),
           ("--rules", "rules", str), ("--rdb", "rdb", str), ("--valence", "valence", str),
           ("--ppm", "ppm", float), ("--tolerance-mmu", "tolerance_mmu", float),
           ("--fragment-ppm", "fragment_ppm", float), ("--fragment-mmu", "fragment_mmu", float)]


def rank_part(spectra, options):
    """On a worker: (TSV lines, skipped entries' messages) of the spectra, by their numbers."""
    import masstools
    lines, skipped = [], []
    for s in spectra:
        try:
            lines.append(masstools.spectrum_tsv(s, s.number, **options))
        except ValueError as error:
            skipped.append(f"{s.source} line {s.line}, entry {s.index}: {error}; entry skipped.")
    return "".join(lines), skipped


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("paths", nargs="+", metavar="PATH")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a running Dask scheduler (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=2, help="LocalCluster worker processes (default 2)")
    parser.add_argument("--part-size", type=int, default=500, help="spectra per part (default 500)")
    parser.add_argument("-o", "--output", help="the merged TSV (default: standard output)")
    parser.add_argument("--spectra-format", help="mgf, msp, massbank or mzml (default: each file's content)")
    parser.add_argument("--annotate", action="store_true")
    parser.add_argument("--force", action="store_true")
    for flag, _, kind in OPTIONS:
        parser.add_argument(flag, type=kind)
    args = parser.parse_args()
    if args.workers < 1 and not args.scheduler:
        parser.error("--workers must be 1 or more (a LocalCluster without workers never ends)")
    options = {key: getattr(args, key) for _, key, _ in OPTIONS if getattr(args, key) is not None}
    options.update(annotate=args.annotate, force=args.force)
    try:
        # A bad option is refused here, once, in emfind's words, before any cluster starts.
        masstools.rank_spectrum(100.0, [(50.0, 1.0)], polarity="positive", **options)
    except ValueError as error:
        sys.exit(f"dask-spectra: {error}")

    spectra = masstools.read_spectra(args.paths, format=args.spectra_format)
    skipped = bool(spectra.problems)
    for p in spectra.problems:
        where = f" line {p.line}" if p.line else ""
        print(f"dask-spectra: {p.source}{where}, entry {p.entry}: {p.message}; entry skipped.", file=sys.stderr)
    size = max(1, args.part_size)
    parts = [spectra[first:first + size] for first in range(0, len(spectra), size)]
    del spectra

    from dask.distributed import Client, LocalCluster, as_completed
    if args.scheduler:
        cluster, client = None, Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
    out = open(args.output, "w", encoding="utf-8", newline="") if args.output else sys.stdout
    try:
        out.write(masstools.spectrum_tsv_header(args.annotate))
        futures = {client.submit(rank_part, part, options, pure=False): i for i, part in enumerate(parts)}
        done, written = {}, 0
        for finished, (text, problems) in as_completed(futures, with_results=True):
            i = futures[finished]
            part = parts[i]
            print(f"dask-spectra: part {i + 1} of {len(parts)} done (spectra {part[0].number} to {part[-1].number})",
                  file=sys.stderr, flush=True)
            done[i] = (text, problems)
            # Parts are written in reading order as soon as those before them are in.
            while written in done:
                text, problems = done.pop(written)
                out.write(text)
                for message in problems:
                    print(f"dask-spectra: {message}", file=sys.stderr)
                skipped = skipped or bool(problems)
                written += 1
    finally:
        if out is not sys.stdout:
            out.close()
        client.close()
        if cluster is not None:
            cluster.close()
    return 1 if skipped else 0


if __name__ == "__main__":
    sys.exit(main())
