"""Prints a dBASE table as dbfread sees it, one item per line, for the shipped-table tests.

F <name> <type> <length> <decimals>   one line per field, in file order
R                                     starts a record
V <name> <kind> <text>                a value: kind s (text), n (number), b (logical), - (empty)

Text is escaped: backslash, tab, carriage return and newline as \\, \t, \r, \n.
"""
import sys

from dbfread import DBF


def escape(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\r", "\\r").replace("\n", "\\n"))


def main(path):
    table = DBF(path, encoding="cp1252", char_decode_errors="strict", load=True)
    out = []
    for f in table.fields:
        out.append("F\t%s\t%s\t%d\t%d" % (f.name, f.type, f.length, f.decimal_count))
    for rec in table.records:
        out.append("R")
        for name, value in rec.items():
            if value is None:
                out.append("V\t%s\t-\t" % name)
            elif isinstance(value, bool):
                out.append("V\t%s\tb\t%s" % (name, "T" if value else "F"))
            elif isinstance(value, (int, float)) or type(value).__name__ == "Decimal":
                out.append("V\t%s\tn\t%s" % (name, repr(float(value))))
            else:
                out.append("V\t%s\ts\t%s" % (name, escape(str(value))))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
