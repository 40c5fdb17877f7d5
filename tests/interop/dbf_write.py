#!/usr/bin/python3
"""Writes a table with python3-dbf, for the interop tests.

usage: dbf_write.py db3|fp TABLE

Fields: NAME C(20), QTY N(6,0), PRICE N(9,2), BORN D, OK L, NOTES M. Fifty records;
every seventh is deleted, every fifth has an empty date and memo.
"""
import datetime
import sys
import dbf


def main():
    kind, path = sys.argv[1], sys.argv[2]
    table = dbf.Table(path, "NAME C(20); QTY N(6,0); PRICE N(9,2); BORN D; OK L; NOTES M",
                      dbf_type=kind, codepage="cp866")
    table.open(dbf.READ_WRITE)
    for i in range(50):
        empty = i % 5 == 0
        table.append((
            "name %d" % i,
            i * 37 - 400,
            i * 1.25 - 20,
            None if empty else datetime.date(1990 + i % 30, 1 + i % 12, 1 + i % 28),
            i % 2 == 0,
            "" if empty else ("memo %d " % i) * (1 + i % 40),
        ))
    for i, record in enumerate(table):
        if i % 7 == 3:
            dbf.delete(record)
    table.close()


main()
