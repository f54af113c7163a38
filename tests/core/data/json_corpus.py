#!/usr/bin/env python3
"""The reference for the JSON reader's tests: Python's json module judging a
generated corpus.

    json_corpus.py               generate the corpus and judge every document
    json_corpus.py --judge FILE  judge the documents of FILE (one in hex a line)

Each output line is one document: its bytes in hex, a tab, "accept" or "refuse",
a tab, and the canonical form of the value ("-" when refused).

Judging: the bytes are decoded as UTF-8 with "surrogateescape", so that bytes
that are not UTF-8 stay what they were inside strings, and handed to json.loads
with strict=True (no raw control characters in strings), NaN and Infinity refused
through parse_constant, and every number read as a float (parse_int=float, so
that "-0" keeps its sign and an integer beyond the double range becomes inf,
as 1e999 does).

Canonical form, without white space:
    n  t  f                     null, true, false
    d<repr of the float>;       a number, exact to the bit ("d-0.0;", "dinf;")
    s<hex of the bytes>;        a string (surrogateescape bytes back as they were)
    [ <values> ]                an array
    { <string value>... }       an object, keys in byte order

The corpus is the same on every run: every family draws from its own seeded
random generator.
"""

import json
import math
import random
import struct
import sys


# ---------------------------------------------------------------------------
# Judging


def _refuse_constant(name):
    raise ValueError("constant " + name)


def _utf8(text):
    try:
        return text.encode("utf-8", "surrogateescape")
    except UnicodeEncodeError:
        # A lone surrogate that came from an escape.
        return text.encode("utf-8", "surrogatepass")


def canonical(value):
    if value is None:
        return "n"
    if value is True:
        return "t"
    if value is False:
        return "f"
    if isinstance(value, float):
        return "d" + repr(value) + ";"
    if isinstance(value, str):
        return "s" + _utf8(value).hex() + ";"
    if isinstance(value, list):
        return "[" + "".join(canonical(item) for item in value) + "]"
    if isinstance(value, dict):
        keys = sorted(value, key=_utf8)
        return "{" + "".join(canonical(k) + canonical(value[k]) for k in keys) + "}"
    raise TypeError(type(value))


def judge(document):
    text = document.decode("utf-8", "surrogateescape")
    try:
        value = json.loads(text, strict=True, parse_constant=_refuse_constant, parse_int=float)
    except (ValueError, RecursionError):
        return "refuse", "-"
    return "accept", canonical(value)


def emit(document, out):
    verdict, form = judge(document)
    out.write(document.hex() + "\t" + verdict + "\t" + form + "\n")


# ---------------------------------------------------------------------------
# Generation

PLAIN = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !#$%&'()*+,-./:;<=>?@[]^_`{|}~"
SIMPLE_ESCAPES = [b'\\"', b"\\\\", b"\\/", b"\\b", b"\\f", b"\\n", b"\\r", b"\\t"]
SIGNIFICANT = b'{}[]",:\\ 0123456789.eE+-tfnul\t\n\x00'
# Forms the reader takes as numbers and JSON does not.
LENIENT_NUMBERS = ["+1", "+0.5", ".5", "-.5", "+.5e-3", "5.", "-5.", "5.e3", "007", "-007", "00", "00.5", "+007.",
                   "01e2", "-0.", "+0", "-00", ".0", "0.E1"]
GARBAGE = [b"x", b" x", b"\x00", b" \x00", b"{}", b" []", b",", b" 1", b"]", b"}", b'"', b"\xef\xbb\xbf", b"\x0c",
           b"\n\n", b"  ", b"\r\n"]


class Generator:
    """Random documents from one seed. `noise` scales how often a piece is one that
    strict JSON refuses (0: never); the mutations then break documents further."""

    def __init__(self, seed, noise=0.0, lenient=0.0):
        self.rng = random.Random(seed)
        self.noise = noise
        self.lenient = lenient  # how often a number takes one of the lenient forms

    def odd(self, p):
        return self.rng.random() < p * self.noise

    def hex4(self, unit):
        text = "%04x" % unit
        if self.rng.random() < 0.3:
            text = text.upper()
        return b"\\u" + text.encode()

    def string_piece(self):
        rng = self.rng
        if self.odd(0.08):
            high = rng.randrange(0xD800, 0xDC00)
            low = rng.randrange(0xDC00, 0xE000)
            return rng.choice([
                # surrogates that do not pair up
                self.hex4(high), self.hex4(low), self.hex4(high) + self.hex4(0x41), self.hex4(high) + b"x",
                self.hex4(low) + self.hex4(high), self.hex4(high) + self.hex4(high), self.hex4(0xDC80),
                # raw control characters
                b"\x00", b"\t", b"\n", b"\r", b"\x1f", bytes([rng.randrange(0x20)]),
                # broken escapes
                b"\\x", b"\\U0041", b"\\u12", b"\\u12g4", b"\\'", b"\\0", b"\\ ", b"\\u+123", b"\\u 123",
            ])
        r = rng.random()
        if r < 0.45:
            return bytes([rng.choice(PLAIN)])
        if r < 0.58:
            return rng.choice(SIMPLE_ESCAPES)
        if r < 0.70:  # a BMP code point that is not a surrogate
            return self.hex4(rng.choice([0, 0x1F, 0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, rng.randrange(0xD800)]))
        if r < 0.77:  # an escaped surrogate pair
            cp = rng.randrange(0x10000, 0x110000) - 0x10000
            return self.hex4(0xD800 + (cp >> 10)) + self.hex4(0xDC00 + (cp & 0x3FF))
        if r < 0.90:  # raw UTF-8
            cp = rng.choice([0xE9, 0x20AC, 0x1F600, rng.randrange(0x80, 0xD800), rng.randrange(0xE000, 0x110000)])
            return chr(cp).encode("utf-8")
        if r < 0.96:  # raw bytes that are not UTF-8, and DEL
            return bytes([rng.choice([0x7F, rng.randrange(0x80, 0x100)])])
        return rng.choice([b"\\\\u0041", b"\\\\\\\"", b"\\u005c", b"\\u0022", b"\\u005C\\u0075"])

    def string(self):
        n = self.rng.choice([0, 1, 2, 3, 5, 8, 13])
        return b'"' + b"".join(self.string_piece() for _ in range(n)) + b'"'

    def digits(self, lo, hi):
        return "".join(self.rng.choice("0123456789") for _ in range(self.rng.randint(lo, hi)))

    def random_double(self):
        while True:
            x = struct.unpack("<d", self.rng.getrandbits(64).to_bytes(8, "little"))[0]
            if math.isfinite(x):
                return x

    def number(self):
        rng = self.rng
        if rng.random() < self.lenient:
            return rng.choice(LENIENT_NUMBERS)
        if self.odd(0.15):
            if rng.random() < 0.5:
                return rng.choice(LENIENT_NUMBERS)
            return rng.choice(["1.2.3", "--1", "-+1", "+-1", "1-", "1+", "1e", "1e+", "e5", "E5", "-", "+", ".",
                               ".e1", "1e5e5", "1e5.5", "0x10", "1_000", "Infinity", "-Infinity", "NaN", "inf",
                               "nan", "1,5", "1e999", "-1e400"])
        r = rng.random()
        if r < 0.20:
            return str(rng.choice([0, 1, -1, 7, 42, -300, 2**31, -(2**53), 2**53 + 1, 9 * 10**15,
                                   rng.randrange(-10**6, 10**6)]))
        if r < 0.30:  # long integers, a few beyond the double range
            text = rng.choice("123456789") + self.digits(0, rng.choice([20, 40, 40, 320]))
            return ("-" if rng.random() < 0.3 else "") + text
        if r < 0.50:  # fraction and exponent
            text = rng.choice(["0", "1", "12", "-0", "-3", "123456789"])
            if rng.random() < 0.7:
                text += "." + self.digits(1, 20)
            if rng.random() < 0.6:
                exponent = rng.choice([0, 1, 5, 22, 23, 300, 307, 308, 309, 320, 323, 324, 325, 400,
                                       rng.randrange(400)])
                text += rng.choice("eE") + rng.choice(["", "+", "-"]) + rng.choice(["", "0"]) + str(exponent)
            return text
        if r < 0.80:  # a random double, written four ways
            x = self.random_double()
            return rng.choice([repr(x), "%.17g" % x, "%.3e" % x, "%.25e" % x])
        return rng.choice(["-0", "-0.0", "0e0", "0.0", "1e-400", "-1e-400", "5e-324", "2.4703282292062327e-324",
                           "2.4703282292062328e-324", "2.2250738585072011e-308", "2.2250738585072014e-308",
                           "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "0.1",
                           "0.30000000000000004", "9007199254740993", "1" + "0" * 308, "1" + "0" * 309, "1e308",
                           "1e309", "-1e999", "1E400"])

    def scalar(self):
        rng = self.rng
        if self.odd(0.03):
            return rng.choice([b"True", b"nul", b"truex", b"falsey", b"nulll", b"t", b"None", b"'a'"])
        r = rng.random()
        if r < 0.35:
            return self.string()
        if r < 0.75:
            return self.number().encode()
        return rng.choice([b"true", b"false", b"null"])

    def ws(self):
        rng = self.rng
        if self.odd(0.03):
            return rng.choice([b"\x0c", b"\x0b", b"\xc2\xa0", b"\x00", b"\xef\xbb\xbf"])
        if rng.random() < 0.55:
            return b""
        return bytes(rng.choice(b" \t\n\r") for _ in range(rng.randint(1, 4)))

    def value(self, depth, max_depth):
        rng = self.rng
        if depth >= max_depth or rng.random() < 0.35 + 0.1 * depth:
            return self.scalar()
        n = rng.choice([0, 1, 2, 3, 4, 6])
        if rng.random() < 0.5:
            parts = [self.ws() + self.value(depth + 1, max_depth) + self.ws() for _ in range(n)]
            return b"[" + self.ws() + b",".join(parts) + b"]"
        keys = []
        parts = []
        for _ in range(n):
            key = rng.choice(keys) if keys and rng.random() < 0.2 else self.string()  # repeated keys
            keys.append(key)
            parts.append(self.ws() + key + self.ws() + b":" + self.ws() + self.value(depth + 1, max_depth) + self.ws())
        return b"{" + self.ws() + b",".join(parts) + b"}"

    def document(self):
        return self.ws() + self.value(0, self.rng.choice([1, 2, 3, 4, 6])) + self.ws()

    def deep(self):
        """Containers 28 to 40 deep around a small value."""
        rng = self.rng
        opens = []
        closes = []
        for _ in range(rng.randint(28, 40)):
            if rng.random() < 0.6:
                opens.append(b"[" + self.ws())
                closes.append(self.ws() + b"]")
            else:
                key = self.string() if rng.random() < 0.3 else b'"k"'
                opens.append(b"{" + key + b":" + self.ws())
                closes.append(self.ws() + b"}")
        inner = rng.choice([b"0", b"[]", b"{}", b'"x"', b"[1]", b'{"a":null}', b"[[]]", b"true", b"-1.5e3"])
        return b"".join(opens) + inner + b"".join(reversed(closes))

    def settings(self):
        """A settings file in the settings writer's layout, with random values."""
        rng = self.rng
        def flag(): return rng.choice(["true", "false"])
        def text(): return self.string().decode("utf-8", "surrogateescape")
        options = [("showPoints", flag()), ("showLines", flag()), ("showPolylines", flag()),
                   ("showSymbols", flag()), ("swapXY", flag()), ("ignoreZeroZ", flag()), ("ignoreFarZ", flag()),
                   ("placement", str(rng.randrange(3))), ("offsetX", text()), ("offsetY", text()),
                   ("offsetZ", text()), ("sort", str(rng.randrange(6))), ("sortReversed", flag()),
                   ("trimBays", flag()), ("trimMaxEdge", rng.choice(["0", "40", "%.3f" % (rng.randrange(10**7) / 1000)])),
                   ("trimMinAngle", str(rng.randrange(31))), ("trimEdgeFile", text())]
        lines = ["{", '  "format": "TALVERO One Terranel settings",', '  "version": 1,', '  "options": {']
        lines += ['    "%s": %s%s' % (k, v, "," if i + 1 < len(options) else "") for i, (k, v) in enumerate(options)]
        lines.append("  },")
        recent = ['    { "path": %s, "opened": %d }' % (text(), rng.randrange(10**10)) for _ in range(rng.randrange(6))]
        lines.append('  "recent": [' + ("\n" + ",\n".join(recent) + "\n  ]," if recent else "],"))
        if rng.random() < 0.5:
            lines.append('  "lastResult": null')
        else:
            lines += ['  "lastResult": {', '    "made": %d,' % rng.randrange(10**10), '    "file": %s,' % text(),
                      '    "layer": %s,' % text(), '    "points": %d,' % rng.randrange(10**6),
                      '    "placement": %d,' % rng.randrange(3), '    "surveyPointSet": %s' % flag(), "  }"]
        lines.append("}")
        return ("\n".join(lines) + "\n").encode("utf-8", "surrogateescape")

    def mutate(self, doc):
        """One random change: a cut, a changed, added or lost byte, a span twice, garbage around."""
        rng = self.rng
        if not doc:
            return rng.choice(GARBAGE)
        i = rng.randrange(len(doc))
        r = rng.random()
        if r < 0.25:
            return doc[:i]
        if r < 0.45:
            return doc[:i] + bytes([rng.choice(SIGNIFICANT)]) + doc[i + 1:]
        if r < 0.55:
            return doc[:i] + bytes([rng.randrange(256)]) + doc[i + 1:]
        if r < 0.65:
            return doc[:i] + bytes([rng.choice(SIGNIFICANT)]) + doc[i:]
        if r < 0.75:
            return doc[:i] + doc[i + 1:]
        if r < 0.80:
            j = rng.randrange(i, len(doc) + 1)
            return doc[:j] + doc[i:j] + doc[j:]
        if r < 0.95:
            return doc + rng.choice(GARBAGE)
        return rng.choice(GARBAGE) + doc


HAND_WRITTEN = [
    b"", b" ", b" \t\r\n", b"{}", b" \t\r\n{} \t\r\n", b"[]", b"[ ]", b"{ \n }", b"\xef\xbb\xbf{}",
    b'{"a":1,"a":2}', b'{"a":1,"b":{"a":3},"a":[2]}', b"[1,]", b'{"a":1,}', b"{a:1}", b"{'a':1}", b"[1 2]",
    b'"\\ud83d\\ude00"', b'"\\ud83d"', b'"\\ude00"', b'"\\ud83dx"', b'"\\ud83d\\u0041"', b'"\\u12g4"',
    b'"a\tb"', b'"a\nb"', b'"\x80\xff"', b'"\\/"', b'"\\q"', b'"\\u0000"', b"true", b"truex", b"[truex]",
    b"nul", b"True", b"null", b"false", b"-0", b"+1", b".5", b"5.", b"007", b"1.2.3", b"--1", b"1e999",
    b"Infinity", b"NaN", b"-Infinity", b"{}\x00", b"\x00{}", b'{"":0}', b'{"Key":1,"key":2}', b"1 2",
    b'{"a" 1}', b'{"a":}', b"{,}", b'{"a":1 "b":2}', b"{1:2}", b'"abc', b'"abc\\', b'"\\u00e9\\u20ac"',
    b"[" * 32 + b"0" + b"]" * 32, b"[" * 33 + b"0" + b"]" * 33, b"[" * 33 + b"]" * 33, b"[" * 34 + b"]" * 34,
    b'{"a":' * 32 + b"0" + b"}" * 32, b'{"a":' * 33 + b"0" + b"}" * 33,
    # what a later repeated key hides from Python's value
    b'{"a":1e999,"a":1}', b'{"a":' + b"[" * 33 + b"]" * 33 + b',"a":1}', b'{"a":"\\ud800","a":1}',
]


def corpus():
    yield from HAND_WRITTEN
    g = Generator(1061)
    for _ in range(1500):  # documents of every size, most of them clean
        g.noise = g.rng.choice([0, 0, 0.3, 1])
        yield g.document()
    g = Generator(1062, noise=0.1)
    for _ in range(300):
        yield g.deep()
    g = Generator(1063)
    for _ in range(1500):  # broken documents
        g.noise = g.rng.choice([0, 0.3])
        doc = g.document() if g.rng.random() < 0.8 else g.deep()
        for _ in range(g.rng.choice([1, 1, 1, 2, 3])):
            doc = g.mutate(doc)
        yield doc
    g = Generator(1065, lenient=0.2)
    for _ in range(200):  # clean but for lenient numbers
        yield g.document()
    g = Generator(1064)
    for _ in range(100):
        doc = g.settings()
        yield doc if g.rng.random() < 0.5 else g.mutate(doc)


def main(argv):
    out = sys.stdout
    if len(argv) == 3 and argv[1] == "--judge":
        with open(argv[2], "r", encoding="ascii") as f:
            for line in f:
                emit(bytes.fromhex(line.strip()), out)
        return 0
    if len(argv) != 1:
        sys.stderr.write(__doc__)
        return 2
    for doc in corpus():
        emit(doc, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
