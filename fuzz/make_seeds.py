#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (valid inputs of a few
kilobytes, in each target's input layout) into fuzz/corpus/<target>/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u8(v): return struct.pack('<B', v)
def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)


def pattern(n, seed):
    return bytes((i * 7 + (i >> 8) + seed) & 0xFF for i in range(n))


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# ---- usb_stream_parser: product selector, width, height, depth selector,
# chip memory, queue shrink; ops 0 literal, 1 filled, 2 read, 3 discard.
EE = bytes([0xEE, 0x11, 0xDD, 0x22])
AA = bytes([0xAA, 0x11, 0xCC, 0xEE])


def usb_header(selector, w, h, depth_selector):
    return u8(selector) + u16(w - 1) + u16(h - 1) + u8(depth_selector) + u32(0) + u8(0)


def literal(data): return u8(0) + u16(len(data)) + data


def usb_seeds():
    # 0xC368 (EE ending, image at the run start): 32 x 16 x 16 bits, a frame
    # is one transfer of 1024 + 4 bytes.
    ops = b''
    for n in range(3):
        ops += literal(pattern(1024, n) + EE) + u8(2)
    write('usb_stream_parser', 'ee_frames', usb_header(14, 32, 16, 2) + ops + u8(3))
    # 0x0921 (AA ending with the temperature): frames cut into two transfers,
    # one short frame in between that must be dropped.
    ops = literal(pattern(16, 9) + AA + b'\x20')
    for n in range(3):
        run = pattern(1024, n) + AA + b'\x21'
        ops += literal(run[:600]) + literal(run[600:]) + u8(2)
    ops += literal(pattern(100, 5) + AA + b'\x22') + u8(2)
    write('usb_stream_parser', 'aa_split', usb_header(3, 32, 16, 2) + ops)
    # 0xC295 (image after the pattern): lost sync by a run without ending.
    ops = literal(pattern(8, 1) + EE)
    ops += literal(pattern(1500, 2)) + literal(pattern(1028, 3)[:-4] + EE)
    ops += literal(pattern(1024, 4) + EE) + u8(2)
    write('usb_stream_parser', 'ee_offset_resync', usb_header(15, 32, 16, 2) + ops)
    # 0x1623 (padded to 512 KiB, starts synchronised): filled transfers; the
    # sensor is large enough for a queue of two padded frames.
    ops = b''
    for n in range(2):
        ops += u8(1) + u32(0x80000) + u8(0x40 + n) + u8(0)
        ops += literal(AA + b'\x19') + u8(2)
    write('usb_stream_parser', 'padded_ccd', usb_header(0, 412, 412, 2) + ops + literal(pattern(2048, 7)))


# ---- pcie_block_parser: width, height, depth selector, chip memory; ops
# 0 literal, 1 patched to the parser, 2 read, 3 discard, 4 patched into the
# FIFO, 5 FIFO read and parse.
BLOCK = 0xF00000
HEAD = bytes([0x44, 0x44, 0x55, 0x55, 0x22, 0xDD, 0x11, 0xEE]) + bytes(8)
TAIL = bytes([0x22, 0xDD, 0x11, 0xEE, 0x77, 0x77, 0x66, 0x66])


def pcie_header(w, h, depth_selector):
    return u16(w - 1) + u16(h - 1) + u8(depth_selector) + u32(0)


def patches(length, fill, items):
    # A whole block for the FIFO carries no length.
    out = (u32(length) if length is not None else b'') + u8(fill) + u8(len(items))
    for offset, data in items:
        out += u32(offset) + u8(len(data)) + data
    return out


def pcie_seeds():
    # 2048 x 1920 x 32 bits is one whole block: the head block carries the
    # image, the next block the tail at byte 16.
    header = pcie_header(2048, 1920, 4)
    direct = u8(1) + patches(BLOCK, 0x31, [(0, HEAD)]) + u8(1) + patches(64, 0x32, [(16, TAIL)]) + u8(2)
    write('pcie_block_parser', 'whole_block_direct', header + direct + literal(pattern(3000, 1)))
    fifo = u8(4) + patches(None, 0x41, [(0, HEAD), (BLOCK - 8, pattern(8, 2))])
    fifo += u8(4) + patches(None, 0x42, [(16, TAIL)]) + u8(5) + u8(5) + u8(5) + u8(2)
    write('pcie_block_parser', 'whole_block_fifo', header + fifo)
    # Small frames: a block without a head, a head block that runs past the
    # frame (no tail), literal blocks of a few kilobytes.
    small = pcie_header(64, 16, 0)
    ops = literal(pattern(2000, 3)) + literal(HEAD + pattern(2000, 4)) + literal(HEAD + pattern(500, 5))
    ops += literal(pattern(1040, 6) + TAIL) + u8(2) + u8(3)
    write('pcie_block_parser', 'small_frames', small + ops)


# ---- descriptor_parser: selector (0 BOS, 1 USB 3 configuration, 2 USB 2
# configuration, 3 string), then the table.
def configuration(parts):
    body = b''.join(parts)
    total = 9 + len(body)
    return bytes([9, 2, total & 0xFF, total >> 8, 1, 1, 0, 0x80, 0xFA]) + body


def interface(number, endpoints, alternate=0):
    return bytes([9, 4, number, alternate, endpoints, 0xFF, 0, 0, 0])


def endpoint(address, kind, packet):
    return bytes([7, 5, address, kind, packet & 0xFF, packet >> 8, 0])


def companion(burst): return bytes([6, 0x30, burst, 0, 0, 0])


def descriptor_seeds():
    parts = []
    for n in range(24):
        parts.append(interface(n, 3))
        parts.append(endpoint(0x81 + n % 8, 2, 1024) + companion(15))
        parts.append(endpoint(0x01 + n % 8, 2, 1024) + companion(0))
        parts.append(bytes([5, 0x24, 1, 2, 3]))
        parts.append(endpoint(0x82, 3, 64) + companion(0))
    table = configuration(parts)
    write('descriptor_parser', 'usb3_configuration', u8(1) + table)
    usb2 = configuration([interface(n, 2) + endpoint(0x81, 2, 512) + endpoint(0x02, 2, 512) for n in range(40)])
    write('descriptor_parser', 'usb2_configuration', u8(2) + usb2)
    caps = bytes([7, 16, 2, 2, 0, 0, 0]) + bytes([10, 16, 3, 0, 14, 0, 1, 10, 0xFF, 0x07])
    caps += bytes([20, 16, 4, 0]) + pattern(16, 1)
    bos = bytes([5, 15, 5 + len(caps), 0, 3]) + caps
    write('descriptor_parser', 'bos', u8(0) + bos + pattern(1000, 2))
    text = 'ZORVEX camera 0123456789 \u00e9\u4e2d'.encode('utf-16-le') * 8
    write('descriptor_parser', 'string', u8(3) + bytes([2 + len(text) & 0xFF, 3]) + text)


# ---- firmware_image: media selector (0 RAM, 1 I2C EEPROM, 2 SPI flash),
# then the image file.
def firmware_seeds():
    ram = b'CY\x1c\xb0'
    for address, n in ((0x40000000, 1024), (0x40003000, 2048), (0x40008000, 8)):
        ram += u32(n // 4) + u32(address) + pattern(n, address & 0xFF)
    ram += u32(0) + u32(0x40000100)
    write('firmware_image', 'ram', u8(0) + ram)
    eeprom = b'CY' + u8(2 << 1) + b'\xb0' + pattern(2048 + 700, 3)
    write('firmware_image', 'eeprom', u8(1) + eeprom)
    spi = b'CY\x1c\xb0' + pattern(3000, 4)
    write('firmware_image', 'spi', u8(2) + spi)


# ---- frame_queue: size, start count; ops 0 put, 1 get, 2 room test, 3 discard,
# 4 discard before a put count.
def queue_seeds():
    ops = b''
    for n in range(3):
        data = pattern(700, n)
        ops += u8(0) + u16(len(data)) + data + u8(2) + u16(700) + u8(1) + u16(500)
    ops += u8(4) + u32(300) + u8(3) + u8(0) + u16(900) + pattern(900, 9) + u8(4) + u32(5000) + u8(1) + u16(0xFFFF)
    write('frame_queue', 'wrap', u16(2047) + u32(0xFFFFFC00) + ops)


# ---- gps_header: area length (u16), then the area: the fixed fields, then
# the receiver's text behind its marker and big-endian length.
GPS_MARKER = bytes([0x11, 0x22, 0x33, 0x66])


def be(v, n): return v.to_bytes(n, 'big')


def gps_fields(seq):
    stamp = lambda flag, sec, us: u8(flag) + be(sec, 4) + be(us, 3)
    return (be(seq, 4) + u8(25) + be(1936, 2) + be(1211, 2) + be(0xFFFFFFFE, 4) + be(7, 4) +
            stamp(1, 1700000001, 999999) + stamp(1, 1700000002, 5) + stamp(0, 1700000003, 0x123456) +
            be(0xABCDEF, 3))


def gps_area(seq, size, texts):
    area = bytearray(gps_fields(seq) + pattern(size - 44, seq))
    for at, length, text in texts:
        area[at:at + 8 + len(text)] = GPS_MARKER + be(length, 4) + text
    return bytes(area)


def gps_seeds():
    sentence = b'$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n'
    area = gps_area(1, 3000, [(100, len(sentence), sentence)])
    write('gps_header', 'text', u16(len(area)) + area)
    # Two markers, the last one's text running past the header's 1024 bytes.
    area = gps_area(2, 2048, [(60, 8, b'$GPGGA,1'), (990, 200, sentence[:26])])
    write('gps_header', 'text_past_header', u16(len(area)) + area)
    # A region narrower than the header: the area ends inside the text.
    area = gps_area(3, 2048, [(40, len(sentence), sentence)])
    write('gps_header', 'short_area', u16(90) + area)


# ---- ddr_frame_assembler: capacity, bytes a restart clears, frame-end flag,
# initial fill; ops 0 block, 1 filled block (lengths from 2^31 on count from
# 4,096,000 - 64 KiB), 2 append, 3 filled append, 4 search.
DDR_BLOCK = 1024


def ddr_header(capacity, clears, frame_end):
    return u16(capacity) + u32(clears) + u8(frame_end) + u8(0xCD)


def block(data, op=0): return u8(op) + u16(len(data)) + data


def filled(length, fill, ending, op=1): return u8(op) + u32(length) + u8(fill) + u8(len(ending)) + ending


def ddr_seeds():
    # A record: padding ending with the marker, then the frame and its tail.
    frame = pattern(3 * DDR_BLOCK - 100, 1)
    record = block(pattern(DDR_BLOCK - 4, 2) + EE)
    record += block(frame[:DDR_BLOCK]) + block(frame[DDR_BLOCK:2 * DDR_BLOCK]) + block(frame[2 * DDR_BLOCK:])
    write('ddr_frame_assembler', 'marker_at_block_end', ddr_header(4096, len(frame), 0) + record + u8(4))
    # Two records of one shot, the second one's extra bytes past the buffer.
    shot = record + record + block(pattern(DDR_BLOCK, 3)) + block(pattern(DDR_BLOCK, 4), 2)
    write('ddr_frame_assembler', 'two_frame_shot', ddr_header(4500, len(frame), 0) + shot)
    # The marker inside a block: only the search finds it, and what follows
    # holds another marker that must stay where it was moved.
    inside = block(pattern(1000, 5) + EE + pattern(2000, 6) + EE + pattern(500, 7))
    inside += block(pattern(DDR_BLOCK, 8), 2) + u8(4) + u8(4)
    write('ddr_frame_assembler', 'marker_inside_block', ddr_header(12000, 3000, 0) + inside)
    # No marker at all, blocks of under four bytes, appends to the brim.
    none = block(b'\xee\x11') + block(pattern(8000, 9)) + block(pattern(192, 10), 2) + block(b'', 2) + u8(4)
    write('ddr_frame_assembler', 'no_marker', ddr_header(8192, 8192, 0) + none)
    # With a frame end: a marker ending past 4,096,000 keeps the frame, one
    # before it clears what the restart covers (more than the buffer).
    late = block(pattern(2000, 11)) + filled(0x80000000 + 65536 + 8, 0x55, EE) + block(pattern(3000, 12))
    late += filled(DDR_BLOCK, 0x66, EE) + filled(20000, 0x77, b'', 3)
    write('ddr_frame_assembler', 'frame_end', ddr_header(16384, 40000, 1) + late)
    # No buffer: everything but the marker blocks is dropped.
    write('ddr_frame_assembler', 'no_buffer', ddr_header(0, 100, 0) + record + u8(4))


# ---- k29_ddr_loop: capacity / 16 (u16), clears (u32), level (u32); then
# levels (u32) and transfers: 0 failed, 1 block (u16 length, bytes),
# 2 filled block (u32 length, fill, u8 count, ending).
def k29_header(capacity, clears, level): return u16(capacity // 16) + u32(clears) + u32(level)


def k29_block(data): return u8(1) + u16(len(data)) + data


def k29_filled(length, fill, ending=b''): return u8(2) + u32(length) + u8(fill) + u8(len(ending)) + ending


def k29_seeds():
    main = 81920
    # 320 units: two 80 KiB blocks (the first ends with the marker), the
    # last one, a level of 3 and two 2 KiB blocks.
    write('k29_ddr_loop', 'marker_block',
          k29_header(200000, 4096, 320) + k29_filled(main, 0, EE) + k29_filled(main, 0x5A) + k29_filled(main, 0x33)
          + u32(3) + k29_block(pattern(2048, 1)) + k29_block(pattern(2048, 2)))
    # No block ends with the marker: the search finds it inside a block; a
    # failed transfer on the way.
    inside = pattern(3000, 3) + EE + pattern(1000, 4)
    write('k29_ddr_loop', 'marker_inside',
          k29_header(100000, 4096, 280) + u8(0) + k29_block(inside) + k29_filled(main, 7) + u32(1))
    # A level far beyond the buffer: the blocks stop at what it takes.
    write('k29_ddr_loop', 'level_beyond_buffer',
          k29_header(4096, 8192, 0xFFFFFF) + b''.join(k29_filled(main, i) for i in range(4)) + u32(0xFFFFFF)
          + b''.join(k29_block(pattern(2048, i)) for i in range(4)))


# ---- inline_ddr_reader: profile (u8), capacity / 16 (u16), width, height
# (u16), image bytes (u32); then levels (u32) and transfers as k29_ddr_loop.
def inline_header(profile, capacity, w, h, image): return u8(profile) + u16(capacity // 16) + u16(w) + u16(h) + u32(image)


def inline_seeds():
    main = 81920
    # The 2048-unit profile: a level of 120 units, settled on the second
    # reading; the marker ends the first block, two more, the tail, 2 KiB blocks.
    write('inline_ddr_reader', 'marker_block',
          inline_header(3, 400000, 160, 100, 0) + u32(120) + u32(120) + k29_filled(main, 0, EE)
          + k29_filled(main, 0x5A) + u8(0) + k29_filled(main, 0x33) + u32(1) + k29_block(pattern(2048, 1)))
    # The byte-level profile: no marker in a block, the search finds it inside.
    inside = pattern(3000, 3) + EE + pattern(1000, 4)
    write('inline_ddr_reader', 'marker_inside',
          inline_header(4, 100000, 100, 100, 600000) + u32(400000) + u32(400000) + k29_block(inside)
          + k29_filled(main, 7) + u32(300000) + k29_block(pattern(2048, 2)))
    # A level far beyond the buffer: the blocks that do not fit are dropped.
    write('inline_ddr_reader', 'level_beyond_buffer',
          inline_header(0, 4096, 64, 64, 0) + u32(0xFFFFFF) + u32(0xFFFFFF)
          + b''.join(k29_filled(main, i) for i in range(4)) + u32(0xFFFFFF)
          + b''.join(k29_block(pattern(2048, i)) for i in range(4)))


# ---- cooled_frame_head: width, height (u16), depth selector, GPS on, OSD
# mode (u8), then the frame's head: counter, GPS fields.
def cooled_seeds():
    head = be(7, 4) + gps_fields(7) + pattern(600, 5)
    write('cooled_frame_head', 'gps_16bit', u16(600) + u16(300) + u8(1) + u8(1) + u8(0) + head)
    write('cooled_frame_head', 'gps_lines_8bit', u16(640) + u16(240) + u8(0) + u8(1) + u8(2) + head)
    write('cooled_frame_head', 'frame_number_small', u16(20) + u16(10) + u8(1) + u8(0) + u8(1) + head[:40])


# ---- defect_columns: image width - 1, height - 1 (u8 each), then camera memory.
def defect_seeds():
    entry = be(20, 2) + be(2, 2) + u8(1) + be(30, 2)
    record = b'#DFC' + u8(2) + entry + be(40, 2) + be(0, 2) + u8(2) + be(60, 2)
    write('defect_columns', 'two_entries', u8(127) + u8(99) + pattern(10, 1) + record + pattern(40, 2))
    write('defect_columns', 'count_past_end', u8(255) + u8(255) + pattern(180, 3) + b'#DFC' + u8(200) + entry)
    write('defect_columns', 'edges', u8(40) + u8(30) + b'#DFC' + u8(3) + be(0, 2) + be(0, 2) + u8(1) + be(9, 2)
          + be(40, 2) + be(0, 2) + u8(2) + be(31, 2) + be(39, 2) + be(5, 2) + u8(1) + be(31, 2))


usb_seeds()
pcie_seeds()
descriptor_seeds()
firmware_seeds()
queue_seeds()
gps_seeds()
ddr_seeds()
k29_seeds()
cooled_seeds()
defect_seeds()
inline_seeds()
