"""Runs examples/dask-spectra.py on a LocalCluster of 2 worker processes, over a folder of
MassBank records and over one MGF cut into parts by entries, and compares its merged TSV
byte for byte with emfind --spectra --format=tsv of the same options, its exit status with
emfind's, and checks that it showed a line per finished part.

    check-dask.py BINDIR SOURCE_ROOT

Exits 77 (skipped) without Dask (Debian: python3-dask, python3-distributed)."""

import os
import shutil
import subprocess
import sys
import tempfile

try:
    import dask.distributed  # noqa: F401
except ImportError as error:
    print(f"skipped: the Dask recipe needs dask and distributed ({error})")
    sys.exit(77)

import masstools

bindir, root = sys.argv[1:3]
records = os.path.join(root, "tests/unit/spectra/data/massbank")


def write_mgf(path, spectra):
    """The spectra as MGF entries, one cut short (no precursor) so that a part skips it; plus an
    MS1 scan, which takes a number and prints nothing."""
    with open(path, "w", encoding="utf-8") as f:
        for i, s in enumerate(spectra):
            f.write(f"BEGIN IONS\nTITLE={s.title}\n")
            if i != 5:
                f.write(f"PEPMASS={s.precursor_mz!r}\n")
            f.write(f"MSLEVEL={1 if i == 9 else 2}\n")
            if s.ion_type:
                f.write(f"ION={s.ion_type}\n")
            f.write("".join(f"{mz!r} {intensity!r}\n" for mz, intensity in s.peaks))
            f.write("END IONS\n\n")


def main():
    names = sorted(n for n in os.listdir(records) if n.startswith("MSBNK"))
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "records")
        os.mkdir(folder)
        for name in names[:30] + names[-6:]:
            shutil.copy(os.path.join(records, name), folder)
        mgf = os.path.join(work, "all.mgf")
        write_mgf(mgf, masstools.read_spectra([os.path.join(records, n) for n in names[40:80]]))

        # (what, path, options for both, part size): a folder whose parts cross files, and
        # one file split by entries with annotations and a skipped entry.
        cases = [("folder", folder, ["--top=2", "--elements=C H N O P S"], "7"),
                 ("mgf", mgf, ["--top=1", "--annotate", "--ion=[M+H]+,[M-H]-"], "6")]
        failures = 0
        for what, path, options, part_size in cases:
            want = subprocess.run([os.path.join(bindir, "emfind"), f"--spectra={path}", "--format=tsv", *options],
                                  capture_output=True)
            out = os.path.join(work, what + ".tsv")
            got = subprocess.run([sys.executable, os.path.join(root, "examples/dask-spectra.py"), "--workers", "2",
                                  "--part-size", part_size, "-o", out, *options, path],
                                 capture_output=True, text=True, timeout=300)
            with open(out, "rb") as f:
                merged = f.read()
            parts = -(-len(masstools.read_spectra(path)) // int(part_size))
            shown = got.stderr.count(f" of {parts} done")
            if merged != want.stdout or got.returncode != want.returncode or shown != parts or not want.stdout:
                failures += 1
                print(f"{what}: merged {len(merged)} bytes, emfind {len(want.stdout)}; status {got.returncode}, "
                      f"emfind {want.returncode}; {shown} of {parts} parts shown\n{got.stderr}")
            else:
                print(f"{what}: {len(merged)} bytes in {parts} parts, identical")

        # A LocalCluster of no workers would wait for them for ever: refused at once.
        try:
            none = subprocess.run([sys.executable, os.path.join(root, "examples/dask-spectra.py"), "--workers", "0",
                                   "-o", os.path.join(work, "none.tsv"), mgf], capture_output=True, timeout=60)
            refused = none.returncode != 0
        except subprocess.TimeoutExpired:
            refused = False
        if not refused:
            failures += 1
            print("--workers 0: not refused")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
