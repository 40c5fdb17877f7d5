#!/usr/bin/env python3
"""Writes the sample table samples/sample.dbf with its memo file sample.dbt.

A dBASE III PLUS table with memo (version 0x83) holding every field type Kovu knows:
character, numeric, float, date, logical and memo, with Latin and Cyrillic text in
code page 866. Uses only the standard library, so the files do not depend on Kovu's
own writer. Run: python3 samples/make_samples.py samples
"""
import os
import struct
import sys

FIELDS = [  # name, type, length, decimals
    ("NAME", "C", 24, 0),
    ("CITY", "C", 16, 0),
    ("AMOUNT", "N", 10, 2),
    ("RATE", "F", 8, 3),
    ("QTY", "N", 5, 0),
    ("BORN", "D", 8, 0),
    ("ACTIVE", "L", 1, 0),
    ("NOTES", "M", 10, 0),
]

PEOPLE = [
    ("Anna Petrova", "Kazan"), ("Иван Иванов", "Москва"), ("John Smith", "London"),
    ("Ольга Смирнова", "Казань"), ("Pierre Dubois", "Paris"), ("Дмитрий Козлов", "Самара"),
    ("Maria Rossi", "Roma"), ("Елена Попова", "Пермь"), ("Hans Mueller", "Berlin"),
    ("Сергей Волков", "Тверь"), ("Emma Jensen", "Aarhus"), ("Наталья Орлова", "Омск"),
    ("Luis Garcia", "Sevilla"), ("Алексей Соколов", "Сочи"), ("Sara Lind", "Uppsala"),
    ("Татьяна Морозова", "Курск"), ("Tomas Novak", "Brno"), ("Юрий Лебедев", "Томск"),
    ("Grace Wong", "Toronto"), ("Андрей Новиков", "Уфа"), ("Ines Costa", "Porto"),
    ("Павел Фёдоров", "Киров"), ("Kenji Sato", "Osaka"), ("Ирина Васильева", "Вологда"),
    ("Olaf Berg", "Bergen"), ("Виктор Зайцев", "Орёл"), ("Lena Kovac", "Zagreb"),
    ("Марина Белова", "Псков"), ("Piotr Nowak", "Krakow"), ("Николай Павлов", "Тула"),
    ("Aino Virtanen", "Tampere"), ("Светлана Егорова", "Иркутск"), ("Ahmet Kaya", "Izmir"),
    ("Роман Семёнов", "Чита"), ("Zoe Adams", "Dublin"), ("Вера Голубева", "Тамбов"),
]

MEMO_BLOCK = 512


def cp866(text, width):
    raw = text.encode("cp866")[:width]
    return raw + b" " * (width - len(raw))


def number(value, width, decimals):
    text = f"{value:{width}.{decimals}f}"
    if len(text) > width:
        text = "*" * width
    return text.encode("ascii")


def memo_text(i, name):
    if i % 4 == 3:
        return None  # every fourth record has no memo
    lines = [f"Record {i + 1}: {name}.", "Заметка на русском языке: клиент с " + str(2000 + i) + " года."]
    if i % 5 == 0:
        lines.append("A longer note. " * 40)
    return "\r\n".join(lines)


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    record_length = 1 + sum(f[2] for f in FIELDS)
    header_length = 32 * (len(FIELDS) + 1) + 1
    memo_blocks = [b""]  # block 0 is the memo file's header
    records = []
    for i, (name, city) in enumerate(PEOPLE):
        memo = memo_text(i, name)
        memo_ref = b" " * 10
        if memo is not None:
            data = memo.encode("cp866") + b"\x1a\x1a"
            first = len(memo_blocks)
            padded = data + b"\0" * (-len(data) % MEMO_BLOCK)
            for k in range(0, len(padded), MEMO_BLOCK):
                memo_blocks.append(padded[k:k + MEMO_BLOCK])
            memo_ref = f"{first:10d}".encode("ascii")
        year, month, day = 1950 + (i * 7) % 55, 1 + (i * 5) % 12, 1 + (i * 11) % 28
        born = b" " * 8 if i % 9 == 8 else f"{year:04d}{month:02d}{day:02d}".encode("ascii")
        rec = (b"*" if i % 10 == 6 else b" ")
        rec += cp866(name, 24) + cp866(city, 16)
        rec += number((i * 1234.5 - 9000) / 7, 10, 2)
        rec += number(1.0 / (i + 1) * 3.7, 8, 3)
        rec += number(i * 3 % 100, 5, 0)
        rec += born
        rec += b"T" if i % 3 else b"F"
        rec += memo_ref
        assert len(rec) == record_length
        records.append(rec)

    header = bytearray(32)
    header[0] = 0x83
    header[1:4] = bytes([126, 12, 1])  # 2026-12-01
    struct.pack_into("<IHH", header, 4, len(records), header_length, record_length)
    for name, ftype, length, decimals in FIELDS:
        d = bytearray(32)
        d[0:len(name)] = name.encode("ascii")
        d[11] = ord(ftype)
        d[16] = length
        d[17] = decimals
        header += d
    header += b"\x0d"
    with open(os.path.join(out_dir, "sample.dbf"), "wb") as f:
        f.write(bytes(header))
        for rec in records:
            f.write(rec)
        f.write(b"\x1a")

    memo_header = bytearray(MEMO_BLOCK)
    struct.pack_into("<I", memo_header, 0, len(memo_blocks))
    struct.pack_into("<H", memo_header, 20, MEMO_BLOCK)
    with open(os.path.join(out_dir, "sample.dbt"), "wb") as f:
        f.write(bytes(memo_header))
        for block in memo_blocks[1:]:
            f.write(block)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
