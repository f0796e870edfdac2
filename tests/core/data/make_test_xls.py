#!/usr/bin/env python3
# Writes the Excel 97 (BIFF8) workbooks of the workbook reader's tests: dates.xls, a compound
# file with one "Workbook" stream, a header row, a number, a text and a date cell (a number
# shown through the built-in date format 14); and locked.xls, the same workbook marked as
# password-protected (a FILEPASS record after the first BOF).
import os, struct

here = os.path.dirname(os.path.abspath(__file__))

def rec(kind, data=b""):
    return struct.pack("<HH", kind, len(data)) + data

def bof(dt):
    return rec(0x0809, struct.pack("<HHHHII", 0x0600, dt, 0x0DBB, 0x07CC, 0, 6))

strings = ["手机号码", "生日", "张三"]

def sst():
    body = struct.pack("<II", len(strings), len(strings))
    for s in strings:
        raw = s.encode("utf-16-le")
        body += struct.pack("<HB", len(s), 1) + raw
    return rec(0x00FC, body)

def sheet(cells):
    out = bof(0x0010)
    rows = max(r for r, _, _ in cells) + 1
    out += rec(0x0200, struct.pack("<IIHHH", 0, rows, 0, 2, 0))
    for r, c, v in cells:
        if isinstance(v, float):
            out += rec(0x0203, struct.pack("<HHHd", r, c, 16 if c == 1 else 15, v))
        else:
            out += rec(0x00FD, struct.pack("<HHHI", r, c, 15, strings.index(v)))
    return out + rec(0x000A)

first = sheet([(0, 0, "手机号码"), (0, 1, "生日"), (1, 0, 13800138011.0), (1, 1, 32996.0), (2, 0, "张三")])
second = sheet([(0, 0, 13700000017.0)])

def boundsheet(offset, name):
    raw = name.encode("latin-1")
    return rec(0x0085, struct.pack("<IBBBB", offset, 0, 0, len(raw), 0) + raw)

def font():
    name = "Arial".encode("latin-1")
    return rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + struct.pack("<BB", len(name), 0) + name)

def xf(style, fmt=0):
    # font 0, the given number format, cell or style XF
    return rec(0x00E0, struct.pack("<HHH", 0, fmt, 0xFFF5 if style else 0x0001) + b"\x20\x00" + b"\x00" * 14)

for name, locked in (("dates.xls", False), ("locked.xls", True)):
    head = bof(0x0005) + (rec(0x002F, struct.pack("<HHH", 1, 1, 1) + b"\x00" * 48) if locked else b"") + rec(0x0042, struct.pack("<H", 1200))
    head += b"".join(font() for _ in range(5))
    head += b"".join(xf(True) for _ in range(15)) + xf(False) + xf(False, 14)
    tail = sst() + rec(0x000A)
    # The sheet names take the same room whatever their offsets, so the offsets can be computed.
    sizes = len(head) + len(boundsheet(0, "Sheet1")) + len(boundsheet(0, "Sheet2")) + len(tail)
    globals_ = head + boundsheet(sizes, "Sheet1") + boundsheet(sizes + len(first), "Sheet2") + tail
    stream = globals_ + first + second
    # A stream below 4096 bytes would live in the mini stream; pad the last sheet with an ignored record.
    if len(stream) < 4096:
        pad = 4096 - len(stream) - 4
        second = second[:-4] + rec(0x00E1, b"\x00" * pad) + rec(0x000A)
        stream = globals_ + first + second

    SECTOR = 512
    ENDOFCHAIN, FREESECT, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
    data_sectors = (len(stream) + SECTOR - 1) // SECTOR
    # Sector 0 holds the allocation table, 1 the directory, 2 onwards the stream (chained in order).
    fat = [FATSECT, ENDOFCHAIN] + [(2 + i + 1) if i + 1 < data_sectors else ENDOFCHAIN for i in range(data_sectors)]
    fat += [FREESECT] * (SECTOR // 4 - len(fat))

    def dirent(name, kind, child, start, size):
        raw = name.encode("utf-16-le") + b"\x00\x00" if name else b""
        return (raw.ljust(64, b"\x00") + struct.pack("<HBB", len(raw), kind, 1) +
                struct.pack("<III", NOSTREAM, NOSTREAM, child) + b"\x00" * 16 + struct.pack("<I", 0) + b"\x00" * 16 +
                struct.pack("<IQ", start, size))

    directory = (dirent("Root Entry", 5, 1, ENDOFCHAIN, 0) + dirent("Workbook", 2, NOSTREAM, 2, len(stream)) +
                 dirent("", 0, NOSTREAM, 0, 0) + dirent("", 0, NOSTREAM, 0, 0))

    header = (bytes.fromhex("D0CF11E0A1B11AE1") + b"\x00" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\x00" * 6 +
              struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, ENDOFCHAIN, 0, ENDOFCHAIN, 0) +
              struct.pack("<I", 0) + struct.pack("<I", FREESECT) * 108)
    assert len(header) == SECTOR and len(directory) == SECTOR

    with open(os.path.join(here, name), "wb") as f:
        f.write(header + struct.pack("<128I", *fat) + directory + stream.ljust(data_sectors * SECTOR, b"\x00"))
