#!/usr/bin/python3
"""Prints every memo of a table as python3-dbfread reads it, for the interop tests.

usage: memo_dump.py TABLE

One line per record in file order (deleted records included): the memo texts of its
memo fields, each as hex of its code page 866 bytes ("" for none), separated by "|".
"""
import sys
import dbfread


def main():
    table = dbfread.DBF(sys.argv[1], encoding="cp866", char_decode_errors="strict")
    memos = [f.name for f in table.fields if f.type == "M"]
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    header = int.from_bytes(data[8:10], "little")
    length = int.from_bytes(data[10:12], "little")
    count = (len(data) - header) // length
    live, deleted = iter(table.records), iter(table.deleted)
    rows = []
    for i in range(count):
        flag = data[header + i * length:header + i * length + 1]
        if flag not in (b" ", b"*"):
            continue
        record = next(deleted) if flag == b"*" else next(live)
        texts = []
        for name in memos:
            value = record[name]
            if value is None:
                texts.append("")
            elif isinstance(value, bytes):
                texts.append(value.hex())
            else:
                texts.append(value.encode("cp866").hex())
        rows.append("|".join(texts))
    sys.stdout.write("\n".join(rows) + "\n")


main()
