#!/usr/bin/env python3
"""An office of ours for the office link's tests, on loopback, written from the transport's
header layout (version and packet type; sequence number and mark; message code, big-endian) and
the message catalogue. Usage: office_peer.py <link port> <management port>. Exits 0 when every
check held, 1 with the failed checks on stdout."""
import socket
import struct
import sys

LINK, MANAGEMENT = int(sys.argv[1]), int(sys.argv[2])
failures = []
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind(("127.0.0.1", 0))
udp.settimeout(5)


def check(condition, what):
    if not condition:
        failures.append(what)


def send(port, kind, sequence, mark, code, payload=b""):
    udp.sendto(bytes([0x10 | kind, (sequence << 2) | mark]) + struct.pack(">H", code) + payload, ("127.0.0.1", port))


def receive():
    data, (_, port) = udp.recvfrom(2048)
    return data[0] & 15, data[1] >> 2, data[1] & 3, struct.unpack(">H", data[2:4])[0], data[4:], port, len(data)


def until(code):
    for _ in range(20):
        got = receive()
        if got[0] == 2:  # messages are acknowledged
            send(got[5], 13, got[1], got[2], got[3])
        if got[3] == code:
            return got
    raise SystemExit(f"no {code}")


# Registration: ping, restart request answered, file status acknowledged.
send(LINK, 1, 0, 0, 1022, bytes([1, 1]))
kind, sequence, mark, code, payload, _, _ = until(1023)
check(kind == 14 and sequence == 0 and mark == 0, "ping response header")
check(payload[:6] == bytes([4, 1, 3, 11, 30, 1]), f"ping response fields {payload.hex()}")
check(payload[6:].split(b"\0")[:3] == [b"SN1", b"44572", b"Dozer"], f"ping texts {payload.hex()}")
kind, sequence, _, _, payload, _, _ = until(1000)
check(kind == 1 and payload == b"\\Data\0", f"restart request {payload!r}")


def refuse_file_list():
    # Registered, the machine offers its file list (refused here), then reports the design folder.
    kind, sequence, mark, _, payload, _, _ = until(1015)
    check(kind == 1 and payload[0] & 1 and payload[4:].split(b"\0")[0] == b"filelist.txt", f"file list {payload!r}")
    send(LINK, 14, sequence, mark, 1018, bytes([2]) + payload[2:4])


refuse_file_list()  # learned from the ping, the machine went straight on
send(LINK, 14, sequence, 0, 1001)
send(LINK, 1, 1, 0, 1022)
until(1023)
refuse_file_list()
until(1004)

# The same request twice with the same mark: answered once; a new mark: answered again (the
# connection's responses carry mark 0).
request = struct.pack(">IHHHHB", 0, 0, 0, 0, 0, 0)
send(LINK, 1, 9, 0, 8501, request)
check(until(8502)[0] == 14, "position response")
send(LINK, 1, 9, 0, 8501, request)
send(LINK, 1, 9, 2, 8501, request)
kind, sequence, mark, code, _, _, _ = until(8502)
check((sequence, mark) == (9, 0), f"answer to the repeated request: seq {sequence} mark {mark}")

# Management service: status is 126 bytes; echo of 512 bytes comes back whole.
send(MANAGEMENT, 1, 1, 0, 0x8400)
got = until(0x8400)
check(len(got[4]) == 126 and got[4][:5] == bytes([3, 1, 3, 1, 1]), f"status {got[4][:5].hex()} {len(got[4])}")
# A repeated management request is answered with mark 3.
send(MANAGEMENT, 1, 1, 2, 0x8400)
check(until(0x8400)[2] == 3, "mark of the answer to a repeated management request")
send(MANAGEMENT, 1, 2, 0, 0x8402, bytes(range(256)) * 2)
got = until(0x8402)
check(got[6] == 516 and got[4] == bytes(range(256)) * 2, f"echo of 512 bytes: {got[6]}")
print("\n".join(failures))
sys.exit(1 if failures else 0)
