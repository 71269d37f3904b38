#!/usr/bin/python3
"""Raw DEFLATE streams made by zlib for every level and strategy, plain and split by flushes.

  deflate_oracle.py OUTDIR SEED -> writes OUTDIR/<k>.in (original) and OUTDIR/<k>.z (raw stream),
                                   prints the number of cases
"""
import os, random, sys, zlib

def amostras(rng):
    texto = ("<row r=\"%d\"><c r=\"A%d\" t=\"inlineStr\"><is><t>Talh\u00e3o %d</t></is></c>"
             "<c r=\"B%d\" s=\"2\"><v>%.6f</v></c></row>")
    xml = "".join(texto % (i, i, i % 37, i, rng.random() * 1000) for i in range(3000)).encode()
    aleatorio = bytes(rng.getrandbits(8) for _ in range(40000))
    zeros = bytes(70000)
    pequenos = bytes(rng.choice(b"ab") for _ in range(5000))
    return [b"", b"x", xml, aleatorio, zeros, pequenos, xml[:1000] + aleatorio[:3000] + zeros[:20000]]

def main(outdir, seed):
    rng = random.Random(seed)
    estrategias = [zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_HUFFMAN_ONLY, zlib.Z_RLE, zlib.Z_FIXED]
    flushes = [None, zlib.Z_SYNC_FLUSH, zlib.Z_FULL_FLUSH, zlib.Z_PARTIAL_FLUSH, zlib.Z_BLOCK]
    k = 0
    for dados in amostras(rng):
        for nivel in range(0, 10):
            for estrategia in estrategias:
                for flush in flushes:
                    if flush is not None and nivel not in (0, 1, 6, 9):
                        continue
                    c = zlib.compressobj(nivel, zlib.DEFLATED, -15, rng.choice([1, 8, 9]), estrategia)
                    if flush is None:
                        z = c.compress(dados) + c.flush()
                    else:
                        partes, i = [], 0
                        while i < len(dados):
                            passo = rng.randint(1, 9000)
                            partes.append(c.compress(dados[i:i + passo]) + c.flush(flush))
                            i += passo
                        z = b"".join(partes) + c.flush()
                    with open(os.path.join(outdir, "%d.in" % k), "wb") as f:
                        f.write(dados)
                    with open(os.path.join(outdir, "%d.z" % k), "wb") as f:
                        f.write(z)
                    k += 1
    print(k)

if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
