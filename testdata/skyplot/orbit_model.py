#!/usr/bin/env python3
"""An independent model of the published GPS almanac orbit equations, used to check the sky
plot's satellite geometry.

Reads almanac.wkz (so it uses the same single-precision values the program reads), and writes
model.txt: for three places and times, each satellite's elevation and azimuth in degrees and
the PDOP of the satellites at least 10 degrees high.

  P lat_deg lon_deg height_m week seconds_of_week
  S prn elevation_deg azimuth_deg
  D pdop gps_count glonass_count

Kepler's equation is solved to convergence and WGS-84 constants are used, so the model is not a
copy of the program's one-step form. Needs numpy. Run: python3 orbit_model.py
"""
import math
import struct

import numpy as np

GM = 3.986005e14
EARTH_RATE = 7.2921151467e-5
A_WGS84 = 6378137.0
F_WGS84 = 1 / 298.257223563
E2 = F_WGS84 * (2 - F_WGS84)
MASK_DEG = 10.0

PLACES = [
    (39.74, -104.99, 1600.0, 1455, 600000.0),
    (-33.87, 151.21, 50.0, 1456, 3600.0),
    (69.65, 18.96, 100.0, 1455, 300000.0),
]


def read_almanac(path):
    data = open(path, "rb").read()
    at, records = 0, []
    kind, length = struct.unpack_from("<HH", data, at)
    at += 4 + length
    while at + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, at)
        at += 4
        if kind & 0x0FFF == 73 and length == 44:
            f = struct.unpack_from("<hfhffffffffBB", data, at)
            records.append(dict(prn=f[0], tc=f[1], week=f[2], e=f[3], toa=f[4], i=f[5], omega_dot=f[6], sqrt_a=f[7],
                                omega0=f[8], w=f[9], m0=f[10]))
        at += length
    return records


def satellite_ecef(r, week, sow):
    almanac_week = r["week"]
    if r["toa"] - r["tc"] > 302400:
        almanac_week -= 1
    elif r["tc"] - r["toa"] > 302400:
        almanac_week += 1
    tk = (week - almanac_week) * 604800.0 + (sow - r["toa"])
    a = r["sqrt_a"] ** 2
    n = math.sqrt(GM / a ** 3)
    m = r["m0"] + n * tk
    e = r["e"]
    big_e = m
    for _ in range(50):
        big_e = m + e * math.sin(big_e)
    nu = math.atan2(math.sqrt(1 - e * e) * math.sin(big_e), math.cos(big_e) - e)
    u = nu + r["w"]
    radius = a * (1 - e * math.cos(big_e))
    omega = r["omega0"] + (r["omega_dot"] - EARTH_RATE) * tk - EARTH_RATE * r["toa"]
    plane = np.array([radius * math.cos(u), radius * math.sin(u)])
    rot = np.array([[math.cos(omega), -math.cos(r["i"]) * math.sin(omega)],
                    [math.sin(omega), math.cos(r["i"]) * math.cos(omega)],
                    [0.0, math.sin(r["i"])]])
    return rot @ plane


def observer(lat_deg, lon_deg, h):
    lat, lon = math.radians(lat_deg), math.radians(lon_deg)
    n = A_WGS84 / math.sqrt(1 - E2 * math.sin(lat) ** 2)
    ecef = np.array([(n + h) * math.cos(lat) * math.cos(lon), (n + h) * math.cos(lat) * math.sin(lon),
                     (n * (1 - E2) + h) * math.sin(lat)])
    enu = np.array([[-math.sin(lon), math.cos(lon), 0.0],
                    [-math.sin(lat) * math.cos(lon), -math.sin(lat) * math.sin(lon), math.cos(lat)],
                    [math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat)]])
    return ecef, enu


def main():
    records = read_almanac("almanac.wkz")
    lines = []
    for lat, lon, h, week, sow in PLACES:
        ecef, enu = observer(lat, lon, h)
        lines.append(f"P {lat} {lon} {h} {week} {sow}")
        rows, gps, glonass = [], 0, 0
        for r in records:
            los = enu @ (satellite_ecef(r, week, sow) - ecef)
            los /= np.linalg.norm(los)
            el = math.degrees(math.asin(los[2]))
            az = math.degrees(math.atan2(los[0], los[1])) % 360.0
            lines.append(f"S {r['prn']} {el:.6f} {az:.6f}")
            if el >= MASK_DEG:
                rows.append([los[0], los[1], los[2], 1.0])
                gps += 1 <= r["prn"] <= 32
                glonass += 52 <= r["prn"] <= 76
        g = np.array(rows)
        q = np.linalg.inv(g.T @ g)
        lines.append(f"D {math.sqrt(q[0, 0] + q[1, 1] + q[2, 2]):.6f} {gps} {glonass}")
    open("model.txt", "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
