#!/usr/bin/env python3
"""Builds a benchmark tree in ROOT (which must not exist yet).
  make_tree.py ROOT deep   5000 directories up to 8 deep, 20 files each (100000 files), sizes
                           spread from 0 to a few kB (sparse, so the tree is quick to make)
  make_tree.py ROOT flat   1000 directories of 1000 empty files each (1000000 files)"""
import os
import random
import sys

root, shape = sys.argv[1], sys.argv[2]
os.makedirs(root)
if shape == "deep":
    rng = random.Random(1)
    dirs = [(root, 0)]
    made = []
    while len(made) < 5000:
        parent, depth = rng.choice(dirs)
        if depth == 8:
            continue
        d = os.path.join(parent, "Dir%04d" % len(made))
        os.mkdir(d)
        dirs.append((d, depth + 1))
        made.append(d)
    n = 0
    for d in made:
        for f in range(20):
            with open(os.path.join(d, "File%02d.dat" % f), "wb") as out:
                out.truncate((n * 7919) % 6000)
            n += 1
elif shape == "flat":
    for t in range(1000):
        d = os.path.join(root, "D%03d" % t)
        os.mkdir(d)
        for f in range(1000):
            os.close(os.open(os.path.join(d, "F%04d" % f), os.O_CREAT | os.O_WRONLY, 0o644))
else:
    sys.exit("shape must be deep or flat")
