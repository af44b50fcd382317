#!/usr/bin/env python3
"""Builds the sky plot's almanac fixtures from a published GPS almanac in YUMA form.

  yuma431.txt      24 records of the published GPS almanac of week 431 (week 1455 counted
                   from 1980: the YUMA week is taken modulo 1024)
  almanac.wkz      those 24 GPS records and 8 GLONASS-style records (PRN 52 + slot), laid out
                   by this script in three orbit planes
  almanac-gps.wkz  the 24 GPS records only

Each file is a header record (kind 255) and one kind-73 record of 42 bytes per satellite, all
little-endian. The collection time of every record is 518400 s of the almanac week.
Run: python3 make_almanac.py (from this folder).
"""
import math
import struct

WEEK_ROLLOVER = 1024
COLLECTION_TIME = 518400.0


def parse_yuma(path):
    records, current = [], {}
    for line in open(path):
        if ":" not in line:
            continue
        key, value = (part.strip() for part in line.split(":", 1))
        current[key] = value
        if key == "week":
            records.append(current)
            current = {}
    return records


def record_bytes(prn, week, e, toa, inc, omega_dot, sqrt_a, omega0, perigee, m0, ignore=0):
    body = struct.pack("<hfhffffffffBB", prn, COLLECTION_TIME, week, e, toa, inc, omega_dot, sqrt_a, omega0,
                       perigee, m0, ignore, 0)
    assert len(body) == 42
    return struct.pack("<HH", 73, len(body) + 2) + body + b"\0\0"


def header():
    data = b"SKYPLOT"
    return struct.pack("<HH", 255, len(data) + 2) + data + b"\0\0"


def gps_records():
    out = []
    for r in parse_yuma("yuma431.txt"):
        week = int(r["week"]) + WEEK_ROLLOVER
        out.append(record_bytes(int(r["ID"]), week, float(r["Eccentricity"]), float(r["Time of Applicability(s)"]),
                                float(r["Orbital Inclination(rad)"]), float(r["Rate of Right Ascen(r/s)"]),
                                float(r["SQRT(A)  (m 1/2)"]), float(r["Right Ascen at Week(rad)"]),
                                float(r["Argument of Perigee(rad)"]), float(r["Mean Anom(rad)"])))
    return out


def glonass_records():
    # Three planes 120 degrees apart, slots 45 degrees apart in each plane, at the GLONASS
    # orbit's radius and inclination.
    out = []
    for slot in range(1, 9):
        plane = (slot - 1) % 3
        out.append(record_bytes(52 + slot, 1455, 0.001, 589824.0, math.radians(64.8), -8.0e-9,
                                math.sqrt(25510000.0), math.radians(-120.0 * plane + 15.0), 0.0,
                                math.radians(45.0 * slot - 180.0)))
    return out


if __name__ == "__main__":
    gps = gps_records()
    open("almanac.wkz", "wb").write(header() + b"".join(gps + glonass_records()))
    open("almanac-gps.wkz", "wb").write(header() + b"".join(gps))
