#!/usr/bin/python3
"""make_big_card.py OUT.img [SIZE_GIB] [FILES]

A large sparse FAT32 card for the memory check of the scan and the save:
SIZE_GIB (64) GiB with 32 KiB clusters, FILES (300000) small photos in
folders DCIM/100CANON, DCIM/101CANON, ... of 1,000 each. mkfs.fat makes the
volume; the folders, their entries and the FAT chains are written here
directly, since mtools takes hours for this many files. Every photo is
one cluster holding the same small JPEG, so that the signature engine finds
each of them too. Only the clusters written take room on the disk (about
4 KiB per file).
"""
import os
import struct
import subprocess
import sys
import tempfile

PER_FOLDER = 1000
DATE = (2023 - 1980) << 9 | 11 << 5 | 14  # 14 November 2023
TIME = 12 << 11 | 30 << 5


def entry(name83, attr, cluster, size):
    return struct.pack("<11sBBBHHHHHHHI", name83, attr, 0, 0, TIME, DATE, DATE, cluster >> 16, TIME, DATE,
                       cluster & 0xFFFF, size)


def small_jpeg():
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "p.jpg")
        subprocess.run(["/usr/bin/convert", "-size", "48x32", "gradient:#204060-#c08040", "-quality", "80",
                        path], check=True)
        with open(path, "rb") as f:
            return f.read()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    size_gib = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    files = int(sys.argv[3]) if len(sys.argv) > 3 else 300000
    if os.path.exists(out):
        os.remove(out)
    with open(out, "wb") as f:
        f.truncate(size_gib << 30)
    subprocess.run(["mkfs.fat", "-F", "32", "-s", "64", "-i", "5ca1ab1e", out], check=True,
                   stdout=subprocess.DEVNULL)
    photo = small_jpeg()

    fd = os.open(out, os.O_RDWR)
    boot = os.pread(fd, 512, 0)
    (bps, spc, reserved, fats) = struct.unpack_from("<HBHB", boot, 11)
    sectors_per_fat = struct.unpack_from("<I", boot, 36)[0]
    root_cluster = struct.unpack_from("<I", boot, 44)[0]
    cluster_bytes = bps * spc
    data_start = (reserved + fats * sectors_per_fat) * bps

    def cluster_offset(c):
        return data_start + (c - 2) * cluster_bytes

    folders = (files + PER_FOLDER - 1) // PER_FOLDER
    if folders > 900:
        sys.exit("at most 900,000 files")
    fat = {}  # cluster -> next (end of chain marked)
    end = 0x0FFFFFFF
    next_free = root_cluster + 1
    dcim = next_free
    next_free += 1
    fat[dcim] = end
    # The root: DCIM after whatever mkfs.fat wrote (nothing but free entries).
    os.pwrite(fd, entry(b"DCIM       ", 0x10, dcim, 0), cluster_offset(root_cluster))
    dcim_entries = [entry(b".          ", 0x10, dcim, 0), entry(b"..         ", 0x10, 0, 0)]
    written = 0
    for k in range(folders):
        folder = next_free
        next_free += 1
        fat[folder] = end
        name = b"%03dCANON   " % (100 + k)
        dcim_entries.append(entry(name, 0x10, folder, 0))
        entries = [entry(b".          ", 0x10, folder, 0), entry(b"..         ", 0x10, dcim, 0)]
        for i in range(min(PER_FOLDER, files - written)):
            cluster = next_free
            next_free += 1
            fat[cluster] = end
            entries.append(entry(b"IMG_%04dJPG" % (written % 10000), 0x20, cluster, len(photo)))
            os.pwrite(fd, photo, cluster_offset(cluster))
            written += 1
        os.pwrite(fd, b"".join(entries), cluster_offset(folder))
        if len(entries) * 32 > cluster_bytes:
            sys.exit("a folder does not fit its cluster")
    if len(dcim_entries) * 32 > cluster_bytes:
        sys.exit("DCIM does not fit its cluster")
    os.pwrite(fd, b"".join(dcim_entries), cluster_offset(dcim))

    # Both FATs: entries 0 and 1 and the root as mkfs.fat left them.
    table = bytearray(os.pread(fd, (root_cluster + 1) * 4, reserved * bps))
    table += bytes(4 * (next_free - root_cluster - 1))
    for cluster, value in fat.items():
        struct.pack_into("<I", table, cluster * 4, value)
    for copy in range(fats):
        os.pwrite(fd, bytes(table), (reserved + copy * sectors_per_fat) * bps)
    os.close(fd)
    print("%s: %d GiB, %d photos in %d folders" % (out, size_gib, written, folders), file=sys.stderr)


main()
