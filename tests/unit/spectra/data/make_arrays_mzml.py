#!/usr/bin/env python3
"""Writes arrays.mzML, the mzML test fixture: one run of four spectra whose binary arrays
use each encoding the reader knows (32- and 64-bit floats, zlib-compressed or not).

    python3 make_arrays_mzml.py > arrays.mzML
"""
import base64
import struct
import zlib

WIDTH = {32: ("f", "MS:1000521", "32-bit float"), 64: ("d", "MS:1000523", "64-bit float")}
COMPRESSION = {False: ("MS:1000576", "no compression"), True: ("MS:1000574", "zlib compression")}


def cv(accession, name, value="", unit=None):
    unit_text = f' unitAccession="{unit[0]}" unitName="{unit[1]}"' if unit else ""
    return f'<cvParam cvRef="{accession[:2]}" accession="{accession}" name="{name}" value="{value}"{unit_text}/>'


def array(values, bits, compressed, kind):
    code, width_accession, width_name = WIDTH[bits]
    data = struct.pack("<%d%s" % (len(values), code), *values)
    if compressed:
        data = zlib.compress(data)
    text = base64.b64encode(data).decode()
    kind_param = cv("MS:1000514", "m/z array") if kind == "mz" else cv("MS:1000515", "intensity array")
    compression = COMPRESSION[compressed]
    return (f'<binaryDataArray encodedLength="{len(text)}">{cv(width_accession, width_name)}'
            f'{cv(compression[0], compression[1])}{kind_param}<binary>{text}</binary></binaryDataArray>')


def spectrum(index, level, polarity, minutes, peaks, encodings, precursor=None):
    mz, intensity = zip(*peaks)
    params = [cv("MS:1000511", "ms level", level),
              cv("MS:1000130", "positive scan") if polarity == "+" else cv("MS:1000129", "negative scan")]
    scan = cv("MS:1000016", "scan start time", minutes, ("UO:0000031", "minute"))
    precursor_text = ""
    if precursor:
        ion = cv("MS:1000744", "selected ion m/z", precursor[0]) + cv("MS:1000041", "charge state", precursor[1])
        precursor_text = (f"<precursorList count=\"1\"><precursor><selectedIonList count=\"1\"><selectedIon>{ion}"
                          "</selectedIon></selectedIonList></precursor></precursorList>")
    arrays = array(mz, *encodings[0], "mz") + "\n" + array(intensity, *encodings[1], "intensity")
    return (f'<spectrum index="{index}" id="controllerType=0 controllerNumber=1 scan={index + 1}" '
            f'defaultArrayLength="{len(peaks)}">\n{"".join(params)}\n'
            f'<scanList count="1"><scan>{scan}</scan></scanList>\n{precursor_text}\n'
            f'<binaryDataArrayList count="2">\n{arrays}\n</binaryDataArrayList>\n</spectrum>')


SPECTRA = [
    spectrum(0, 1, "+", 0.5, [(195.0877, 1000.0), (196.0911, 95.5)], [(64, True), (64, True)]),
    spectrum(1, 2, "+", 0.52, [(42.0338, 10.0), (138.0662, 999.0)], [(32, False), (32, False)], ("195.0877", 1)),
    spectrum(2, 2, "-", 0.6, [(59.0139, 50.5), (89.0244, 1000.0)], [(64, False), (32, True)], ("179.0561", 2)),
    # An MS2 scan without its precursor: reported, and skipped.
    spectrum(3, 2, "+", 0.7, [(100.0, 1.0)], [(32, True), (64, False)]),
]

print('<?xml version="1.0" encoding="utf-8"?>')
print('<mzML xmlns="http://psi.hupo.org/ms/mzml" version="1.1.0">')
print('<run id="fixture">')
print(f'<spectrumList count="{len(SPECTRA)}">')
print("\n".join(SPECTRA))
print("</spectrumList>\n</run>\n</mzML>")
