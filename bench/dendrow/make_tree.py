#!/usr/bin/env python3
"""Builds the benchmark tree: TOP directories of SUB subdirectories, FILES files in each
subdirectory, sizes spread from 0 to a few kB (sparse, so the tree is quick to make)."""
import os
import sys

root, top, sub, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
n = 0
for t in range(top):
    for s in range(sub):
        d = os.path.join(root, "Top%02d" % t, "Sub%03d" % s)
        os.makedirs(d)
        for f in range(files):
            with open(os.path.join(d, "File%02d.dat" % f), "wb") as out:
                out.truncate((n * 7919) % 6000)
            n += 1
