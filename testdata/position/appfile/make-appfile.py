#!/usr/bin/python3
"""Writes three_records.cfg byte by byte from the receiver configuration file format, with Python's
struct module, so that the reader is checked against a file it did not write itself.

   file:    body length (uint16 LE), then the pages
   page:    STX 0x02, status, type 100, data length d, d data bytes, checksum, ETX 0x03
   data:    0, page index, last page index, payload bytes (at most 245 a page)
   payload: 03 06 01 00, then records: type, length n, n bytes
"""
import struct
from pathlib import Path

records = [(15, bytes([0x11, 0x22, 0x33])), (7, bytes(range(255))), (15, b"")]
payload = bytes([0x03, 0x06, 0x01, 0x00]) + b"".join(struct.pack("<BB", t, len(d)) + d for t, d in records)
chunks = [payload[i:i + 245] for i in range(0, len(payload), 245)]
body = b""
for index, chunk in enumerate(chunks):
    data = struct.pack("<BBB", 0, index, len(chunks) - 1) + chunk
    status, kind = 0, 100
    checksum = (status + kind + len(data) + sum(data)) % 256
    body += struct.pack("<BBBB", 0x02, status, kind, len(data)) + data + struct.pack("<BB", checksum, 0x03)
Path(__file__).with_name("three_records.cfg").write_bytes(struct.pack("<H", len(body)) + body)
print(len(payload), len(chunks), len(body))
