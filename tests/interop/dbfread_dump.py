#!/usr/bin/python3
"""Prints a table as python3-dbfread reads it, for the interop tests.

usage: dbfread_dump.py raw|values TABLE

Lines: "F name type length decimals" per field, then per record "L" (live) or "D"
(deleted) and its fields separated by "|": in raw mode each field's bytes in hex, in
values mode each value in the canonical form the tests compare.
Live records come first, then deleted ones, each in file order.
"""
import sys
import dbfread


def canonical(field, value):
    if value is None:
        return ""
    if field.type == "N" or field.type == "F":
        return "%.*f" % (field.decimal_count, value)
    if field.type == "D":
        return value.strftime("%Y%m%d")
    if field.type == "L":
        return "T" if value else "F"
    return str(value).rstrip()


def main():
    mode, path = sys.argv[1], sys.argv[2]
    table = dbfread.DBF(path, raw=(mode == "raw"), encoding="cp866",
                        ignore_missing_memofile=True, char_decode_errors="strict")
    out = []
    for f in table.fields:
        out.append("F %s %s %d %d" % (f.name, f.type, f.length, f.decimal_count))
    for flag, records in (("L", table.records), ("D", table.deleted)):
        for record in records:
            if mode == "raw":
                items = [record[f.name].hex() for f in table.fields]
            else:
                items = [canonical(f, record[f.name]) for f in table.fields]
            out.append(flag + " " + "|".join(items))
    sys.stdout.write("\n".join(out) + "\n")


main()
