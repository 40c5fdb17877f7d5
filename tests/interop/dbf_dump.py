#!/usr/bin/python3
"""Prints the records of a table as python3-dbf reads them, in the values form of
dbfread_dump.py: "L" or "D" and the values separated by "|", live records first.

usage: dbf_dump.py TABLE
"""
import sys
import dbf


def canonical(kind, decimals, value):
    if value is None:
        return ""
    if kind in ("N", "F"):
        return "%.*f" % (decimals, value)
    if kind == "D":
        return value.strftime("%Y%m%d") if value else ""
    if kind == "L":
        if value is True:
            return "T"
        if value is False:
            return "F"
        return ""
    return str(value).rstrip()


def main():
    table = dbf.Table(sys.argv[1], codepage="cp866")
    table.open(dbf.READ_ONLY)
    infos = [(name, table.field_info(name)) for name in table.field_names]
    live, deleted = [], []
    for record in table:
        items = []
        for name, info in infos:
            kind = chr(info.field_type) if isinstance(info.field_type, int) else str(info.field_type)
            items.append(canonical(kind[0], info.decimal, record[name]))
        (deleted if dbf.is_deleted(record) else live).append("|".join(items))
    table.close()
    lines = ["L " + r for r in live] + ["D " + r for r in deleted]
    sys.stdout.write("\n".join(lines) + "\n")


main()
