#!/usr/bin/env python3
"""Generates a deterministic developer folder for benchmarks.

Usage: make_developer_folder.py DEST FILES

Lays out every category the way real folders look (simulator devices with a
device.plist, derived data, archives, device support, dyld caches, preview
devices) with about FILES files in all. Files are sparse: their sizes are
real, their blocks are not written, so a million files take little disk.
"""
import os
import plistlib
import random
import sys


def write_info_plist(project, dest, i):
    """The build folder's info.plist: every other one names a project that is gone."""
    workspace = dest if i % 2 == 0 else os.path.join(dest, "gone", "Project%d.xcodeproj" % i)
    with open(os.path.join(project, "info.plist"), "wb") as f:
        plistlib.dump({"WorkspacePath": workspace, "LastAccessedDate": 0}, f)


def make_tree(root, files, rng, depth=3, fanout=8):
    """Spreads `files` files over nested folders below root."""
    os.makedirs(root, exist_ok=True)
    made = 0
    folder_index = 0
    while made < files:
        parts = [root]
        n = folder_index
        for _ in range(depth):
            parts.append("d%d" % (n % fanout))
            n //= fanout
        folder = os.path.join(*parts)
        os.makedirs(folder, exist_ok=True)
        for i in range(min(40, files - made)):
            path = os.path.join(folder, "f%d.o" % i)
            with open(path, "wb") as f:
                f.truncate(rng.randrange(0, 200_000))
            made += 1
        folder_index += 1
    return made


def main():
    dest, total = sys.argv[1], int(sys.argv[2])
    rng = random.Random(20261215)
    # Shares of the file count per category, close to a busy developer's folder.
    shares = {
        "devices": 0.30, "derived": 0.35, "archives": 0.05,
        "support": 0.15, "dyld": 0.05, "previews": 0.10,
    }
    made = 0

    def count(share, n):
        return max(1, int(total * share / n))

    devices = os.path.join(dest, "CoreSimulator", "Devices")
    for i in range(60):
        device = os.path.join(devices, "%08X-0000-4000-8000-%012X" % (i * 7919, i))
        made += make_tree(os.path.join(device, "data"), count(shares["devices"], 60), rng)
        with open(os.path.join(device, "device.plist"), "wb") as f:
            plistlib.dump({"name": "Phone %d" % i, "runtime": "sim.runtime.iOS-%d-%d" % (15 + i % 3, i % 5),
                           "UDID": "x", "state": 1}, f, fmt=plistlib.FMT_BINARY if i % 2 else plistlib.FMT_XML)

    previews = os.path.join(dest, "Xcode", "UserData", "Previews", "Simulator Devices")
    for i in range(20):
        device = os.path.join(previews, "P%04d" % i)
        made += make_tree(os.path.join(device, "data"), count(shares["previews"], 20), rng)
        with open(os.path.join(device, "device.plist"), "wb") as f:
            plistlib.dump({"name": "Preview %d" % i, "runtime": "sim.runtime.watchOS-9-%d" % i}, f)

    derived = os.path.join(dest, "Xcode", "DerivedData")
    for i in range(40):
        project = os.path.join(derived, "Project%d-abcdefghij%d" % (i, i))
        made += make_tree(project, count(shares["derived"], 40), rng)
        write_info_plist(project, dest, i)

    archives = os.path.join(dest, "Xcode", "Archives")
    for i in range(30):
        made += make_tree(os.path.join(archives, "2026-%02d-%02d" % (1 + i % 12, 1 + i), "App %d.xcarchive" % i),
                          count(shares["archives"], 30), rng)

    platforms = ["iOS DeviceSupport", "watchOS DeviceSupport", "tvOS DeviceSupport", "macOS DeviceSupport"]
    for p, platform in enumerate(platforms):
        for v in range(6):
            made += make_tree(os.path.join(dest, "Xcode", platform, "%d.%d (20E%03d)" % (14 + v, p, v)),
                              count(shares["support"], 24), rng)

    dyld = os.path.join(dest, "CoreSimulator", "Caches", "dyld")
    for b in range(4):
        for r in range(5):
            made += make_tree(os.path.join(dyld, "22E%03d" % b, "com.example.runtime.%d" % r),
                              count(shares["dyld"], 20), rng)

    print("%s: %d files" % (dest, made))


if __name__ == "__main__":
    main()
