#!/usr/bin/env python3
"""An office of ours that receives one file from the machine over the office link, on loopback,
through a lossy relay: it drops and reorders the machine's portions. Written from the transport's
header layout and the message catalogue.

Usage: office_receiver.py <link port> <loss percent> <seed> <source file> [holes]
  The machine must send <source file>; the office registers, takes the file, answers every portion
  done request with the ranges it lacks (more than 62 go on in continuation messages), checks the
  whole file's CRC with zlib.crc32, inflates a compressed file and compares it with the source.
  "holes": the first exchange also claims 130 small ranges missing.
Exits 0 when the file arrived byte-identical, 1 with the reasons on stdout."""
import random
import socket
import struct
import sys
import zlib

LINK, LOSS, SEED, SOURCE = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
HOLES = len(sys.argv) > 5 and sys.argv[5] == "holes"
MAX_RANGES = 62
rng = random.Random(SEED)
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind(("127.0.0.1", 0))
udp.settimeout(120)  # only bounds a failing run: a busy machine can be slow to answer
machine = ("127.0.0.1", LINK)
own_sequence = 0


def send(kind, sequence, mark, code, payload=b""):
    udp.sendto(bytes([0x10 | kind, (sequence << 2) | mark]) + struct.pack(">H", code) + payload, machine)


def message(code, payload):
    global own_sequence
    own_sequence = (own_sequence + 1) % 64
    send(2, own_sequence, 0, code, payload)


def receive():
    while True:
        data = udp.recv(2048)
        kind, sequence, mark, code = data[0] & 15, data[1] >> 2, data[1] & 3, struct.unpack(">H", data[2:4])[0]
        if kind == 2:  # messages are acknowledged
            send(13, sequence, mark, code)
        payload = data[4:]
        # The file list the machine sends when it registers is not what this office waits for.
        if code == 1015 and payload[0] & 1 and payload[4:].split(b"\0")[0] == b"filelist.txt":
            send(14, sequence, mark, 1018, bytes([2]) + payload[2:4])
            continue
        return kind, sequence, mark, code, payload


def until(code):
    while True:
        got = receive()
        if got[3] == code:
            return got


def text(payload, at):
    end = payload.index(0, at)
    return payload[at:end].decode("latin-1"), end + 1


class Transfer:
    def __init__(self, payload):
        flags, _, self.code = struct.unpack(">BBH", payload[:4])
        at = 4
        self.name = ""
        if flags & 1:
            self.name, at = text(payload, at)
        self.size, self.uncompressed = struct.unpack(">II", payload[at:at + 8]) if flags & 2 else (0, 0)
        self.data = bytearray(self.size)
        self.have = []  # sorted, merged (start, end) ranges received
        self.crc = None
        self.compressed = False
        self.exchanges = 0
        self.continuations = 0

    def add(self, start, end):
        ranges = sorted(self.have + [(start, end)])
        merged = []
        for s, e in ranges:
            if merged and s <= merged[-1][1]:
                merged[-1] = (merged[-1][0], max(merged[-1][1], e))
            else:
                merged.append((s, e))
        self.have = merged

    def missing(self, upto):
        gaps, at = [], 0
        for s, e in self.have:
            if s >= upto:
                break
            if s > at:
                gaps.append((at, s - at))
            at = max(at, e)
        if at < upto:
            gaps.append((at, upto - at))
        return gaps

    def portion(self, payload):
        flags = payload[0]
        at = 1 + (1 if flags & 0x80 else 0)
        at += 2
        offset = 0
        if flags & 0x10:
            offset = struct.unpack(">I", payload[at:at + 4])[0]
            at += 4
        if flags & 0x01:
            _, at = text(payload, at)
        if flags & 0x02:
            at += 4
        if flags & 0x04:
            at += 1
        if flags & 0x08:
            self.crc = struct.unpack(">I", payload[at:at + 4])[0]
            at += 4
        if flags & 0x20:
            length = struct.unpack(">I", payload[at:at + 4])[0]
            at += 4
            data = payload[at:at + length]
        else:
            data = payload[at:]
        self.compressed = bool(flags & 0x40)
        if offset + len(data) > self.size:
            raise SystemExit(f"portion beyond the announced size: {offset}+{len(data)} > {self.size}")
        self.data[offset:offset + len(data)] = data
        self.add(offset, offset + len(data))


transfer = None
held = None  # a portion held back to arrive after the next one


def take(payload):
    global held
    if rng.randrange(100) < LOSS:
        return  # lost
    if held is None and rng.randrange(100) < LOSS:
        held = payload  # reordered
        return
    transfer.portion(payload)
    if held is not None:
        transfer.portion(held)
        held = None


# Registration: ping, restart request answered, file status acknowledged.
send(1, 0, 0, 1022, bytes([1, 1]))
until(1023)
_, sequence, _, _, _ = until(1000)
send(14, sequence, 0, 1001)
send(1, 1, 0, 1022)
until(1023)
until(1004)
print("registered", flush=True)

while True:
    kind, sequence, mark, code, payload = receive()
    if code == 1015:
        if transfer is None or struct.unpack(">H", payload[2:4])[0] != transfer.code:
            transfer = Transfer(payload)
        send(14, sequence, mark, 1018, bytes([0]) + struct.pack(">H", transfer.code))
    elif code == 1014 and transfer is not None:
        take(payload)
    elif code == 1016 and transfer is not None:
        state, sent, code_ = struct.unpack(">BIH", payload[:7])
        if held is not None:  # whatever was held back arrives before the answer
            transfer.portion(held)
            held = None
        transfer.exchanges += 1
        if HOLES and transfer.exchanges == 1:
            for i in range(130):
                transfer.have = [r for r in transfer.have]
                start = i * 100
                keep = []
                for s, e in transfer.have:
                    if e <= start or s >= start + 10:
                        keep.append((s, e))
                    else:
                        if s < start:
                            keep.append((s, start))
                        if e > start + 10:
                            keep.append((start + 10, e))
                transfer.have = keep
        gaps = transfer.missing(sent)
        complete = not gaps and sent == transfer.size and state == 2
        flags = (2 | 4) if complete else 0
        group = sent - sum(length for _, length in gaps)
        first = gaps[:MAX_RANGES]
        body = struct.pack(">BHII", flags, transfer.code, group, len(first))
        body += b"".join(struct.pack(">II", o, n) for o, n in first)
        send(14, sequence, mark, 1019, body)
        for at in range(MAX_RANGES, len(gaps), MAX_RANGES):
            part = gaps[at:at + MAX_RANGES]
            body = struct.pack(">BHII", flags, transfer.code, group, len(part))
            body += b"".join(struct.pack(">II", o, n) for o, n in part)
            message(1019, body)
            transfer.continuations += 1
        if complete:
            break

failures = []
data = bytes(transfer.data)
if zlib.crc32(data) != transfer.crc:
    failures.append(f"CRC {zlib.crc32(data):08x}, the machine said {transfer.crc:08x}")
if transfer.compressed:
    data = zlib.decompress(data)
with open(SOURCE, "rb") as source:
    if data != source.read():
        failures.append("the file differs from its source")
print(f"exchanges {transfer.exchanges} continuations {transfer.continuations} compressed {transfer.compressed}")
print("\n".join(failures))
sys.exit(1 if failures else 0)
