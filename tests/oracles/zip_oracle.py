#!/usr/bin/python3
"""Python's zipfile as a second reader and writer of ZIP archives.

  zip_oracle.py check ARCHIVE        -> JSON list of entries (name, flags, method, size, crc ok) or exit 1
  zip_oracle.py make OUT MODE        -> writes an archive made by zipfile; MODE is one of
                                        stored, deflated, descriptor, comment
  zip_oracle.py dump ARCHIVE OUTDIR  -> writes each entry's bytes to OUTDIR/<index>
"""
import io, json, os, sys, zipfile

CONTEUDO = [
    ("a.txt", b"primeira entrada\n" * 50),
    ("pasta/b.bin", bytes(range(256)) * 40),
    ("vazia.txt", b""),
    ("Prescri\u00e7\u00e3o.shp", "talh\u00e3o".encode("utf-8") * 100),
]

def check(path):
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        if bad is not None:
            print("bad entry", bad, file=sys.stderr)
            sys.exit(1)
        out = []
        for i in z.infolist():
            data = z.read(i)
            out.append({"name": i.filename, "flags": i.flag_bits, "method": i.compress_type,
                        "size": len(data), "data": data.hex() if len(data) <= 64 else ""})
        print(json.dumps(out))

def make(out, mode):
    if mode == "descriptor":
        # A stream that cannot seek makes zipfile write data descriptors after each entry.
        class Unseekable(io.RawIOBase):
            def __init__(self, f): self.f = f
            def writable(self): return True
            def write(self, b): return self.f.write(b)
        with open(out, "wb") as f:
            with zipfile.ZipFile(Unseekable(f), "w", zipfile.ZIP_DEFLATED) as z:
                for name, data in CONTEUDO:
                    with z.open(name, "w") as w:
                        w.write(data)
        return
    method = zipfile.ZIP_STORED if mode == "stored" else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(out, "w", method) as z:
        for name, data in CONTEUDO:
            z.writestr(name, data)
        if mode == "comment":
            z.comment = b"c" * 65535

def dump(path, outdir):
    with zipfile.ZipFile(path) as z:
        for n, i in enumerate(z.infolist()):
            with open(os.path.join(outdir, str(n)), "wb") as f:
                f.write(z.read(i))

if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "check":
        check(sys.argv[2])
    elif cmd == "make":
        make(sys.argv[2], sys.argv[3])
        print(json.dumps([n for n, _ in CONTEUDO]))
    elif cmd == "dump":
        dump(sys.argv[2], sys.argv[3])
