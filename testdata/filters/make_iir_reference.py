#!/usr/bin/env python3
"""Writes iir_reference.txt: IIR filter coefficients designed independently with scipy.signal,
for the filter tests to compare against. Run once by hand (python3-scipy); the tests read the
checked-in output and never run this script.

Each design is renormalised to unit gain at the frequency where the filter under test has it:
0 Hz for a low-pass, half the sampling frequency for a high-pass, and the centre of the band for
a band-pass (cos w0 = cos(pi (f1 + f2) / fs) / cos(pi (f2 - f1) / fs)). Butterworth designs already
have it; scipy puts the pass-band ripple of an even-order Chebyshev filter below 1 there.

Line format: response band order f1 f2 fs : b0 .. bn : a0 .. an
  response 0 Butterworth, 1 Chebyshev (0.5 dB ripple); band 0 low-pass (cutoff f2), 1 band-pass
  (f1 to f2, total order), 2 high-pass (cutoff f1).
"""

import math
import os

import numpy as np
from scipy import signal

RIPPLE_DB = 0.5

SPECS = [
    # response, band, order, f1, f2, fs
    (0, 0, 1, 0.0, 1.0, 10.0),
    (0, 0, 2, 0.0, 1.0, 10.0),
    (0, 0, 2, 0.0, 0.5, 10.0),
    (0, 0, 2, 0.0, 3.7, 10.0),
    (0, 0, 4, 0.0, 2.0, 50.0),
    (0, 0, 5, 0.0, 12.5, 100.0),
    (0, 2, 1, 2.0, 0.0, 10.0),
    (0, 2, 2, 1.0, 0.0, 10.0),
    (0, 2, 3, 5.0, 0.0, 40.0),
    (0, 1, 2, 1.0, 3.0, 20.0),
    (0, 1, 4, 1.0, 3.0, 20.0),
    (0, 1, 6, 10.0, 15.0, 100.0),
    (1, 0, 1, 0.0, 1.0, 10.0),
    (1, 0, 2, 0.0, 1.0, 10.0),
    (1, 0, 3, 0.0, 2.0, 25.0),
    (1, 0, 4, 0.0, 5.0, 100.0),
    (1, 2, 3, 4.0, 0.0, 20.0),
    (1, 2, 4, 1.0, 0.0, 10.0),
    (1, 1, 4, 2.0, 5.0, 30.0),
]


def design(response, band, order, f1, f2, fs):
    if band == 0:
        btype, wn, n, w_unit = "lowpass", f2, order, 0.0
    elif band == 2:
        btype, wn, n, w_unit = "highpass", f1, order, math.pi
    else:
        btype, wn, n = "bandpass", [f1, f2], order // 2
        w_unit = math.acos(math.cos(math.pi * (f1 + f2) / fs) / math.cos(math.pi * (f2 - f1) / fs))
    if response == 0:
        b, a = signal.butter(n, wn, btype=btype, fs=fs)
    else:
        b, a = signal.cheby1(n, RIPPLE_DB, wn, btype=btype, fs=fs)
    _, h = signal.freqz(b, a, worN=[w_unit])
    b = b / abs(h[0])
    return b / a[0], a / a[0]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "iir_reference.txt")
    with open(out, "w") as f:
        f.write("# Written by make_iir_reference.py with scipy %s; see the script for the format.\n"
                % __import__("scipy").__version__)
        for spec in SPECS:
            b, a = design(*spec)
            fields = " ".join(repr(float(v)) for v in spec[3:])
            f.write("%d %d %d %s : %s : %s\n" % (spec[0], spec[1], spec[2], fields,
                                                 " ".join("%.17g" % v for v in b),
                                                 " ".join("%.17g" % v for v in a)))


if __name__ == "__main__":
    main()
