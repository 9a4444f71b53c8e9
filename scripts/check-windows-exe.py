#!/usr/bin/env python3
"""Checks lifetoy.exe as a Windows file, from its PE headers alone:
- it imports no DLL beyond Windows' own, so a user installs nothing;
- it keeps the protections Windows offers a 64-bit program: relocatable
  (dynamic base) with high-entropy ASLR, and data not executable (DEP);
- it carries its resources: the icon, the version information and the
  application manifest, which declares the program aware of the system's
  scale (a stretched window makes the library give up at start-up).
Usage: check-windows-exe.py lifetoy.exe
"""
import struct
import sys

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "ole32.dll", "winmm.dll",
               "ddraw.dll", "dsound.dll", "msvcrt.dll"}
DYNAMIC_BASE, NX_COMPAT, HIGH_ENTROPY_VA = 0x0040, 0x0100, 0x0020
RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 14, 16, 24


class PE:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        sections, opt_size = struct.unpack_from("<H12xH", data, pe + 6)
        opt = pe + 24
        if struct.unpack_from("<H", data, opt)[0] != 0x20B:
            raise ValueError("not a 64-bit (PE32+) program")
        self.dll_characteristics = struct.unpack_from("<H", data, opt + 70)[0]
        self.directories = [struct.unpack_from("<II", data, opt + 112 + 8 * i) for i in range(16)]
        self.sections = []
        for i in range(sections):
            s = opt + opt_size + 40 * i
            vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((vaddr, max(vsize, rsize), raw))

    def offset(self, rva):
        for vaddr, size, raw in self.sections:
            if vaddr <= rva < vaddr + size:
                return raw + rva - vaddr
        raise ValueError(f"address {rva:#x} lies in no section")

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imports(self):
        rva = self.directories[1][0]
        names = []
        while rva:
            name = struct.unpack_from("<12xI", self.data, self.offset(rva))[0]
            if name == 0:
                break
            names.append(self.c_string(name))
            rva += 20
        return names

    def resources(self):
        """{type id: [(name, bytes)]} for resources of numeric type."""
        base = self.directories[2][0]
        if not base:
            return {}

        def entries(rva):
            at = self.offset(rva)
            named, numbered = struct.unpack_from("<12xHH", self.data, at)
            for i in range(named + numbered):
                key, value = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
                yield key, value

        found = {}
        for type_id, names in entries(base):
            if type_id & 0x80000000:
                continue
            for name, languages in entries(base + (names & 0x7FFFFFFF)):
                for _, leaf in entries(base + (languages & 0x7FFFFFFF)):
                    addr, size = struct.unpack_from("<II", self.data, self.offset(base + leaf))
                    body = self.data[self.offset(addr):self.offset(addr) + size]
                    found.setdefault(type_id, []).append((name, body))
        return found


def main(path):
    pe = PE(open(path, "rb").read())
    faults = []
    foreign = [d for d in pe.imports() if d.lower() not in SYSTEM_DLLS]
    if foreign:
        faults.append("imports DLLs beyond Windows' own: " + ", ".join(foreign))
    for flag, what in ((DYNAMIC_BASE, "dynamic base (ASLR)"),
                       (HIGH_ENTROPY_VA, "high-entropy ASLR"), (NX_COMPAT, "DEP (NX compatible)")):
        if not pe.dll_characteristics & flag:
            faults.append("lacks " + what)
    res = pe.resources()
    if RT_GROUP_ICON not in res:
        faults.append("carries no icon")
    if RT_VERSION not in res:
        faults.append("carries no version information")
    manifests = [body for name, body in res.get(RT_MANIFEST, []) if name == 1]
    if not manifests:
        faults.append("carries no application manifest (resource 1 of type 24)")
    elif b">true</dpiAware>" not in manifests[0].replace(b" ", b""):
        faults.append("its manifest does not declare the program aware of the system's scale")
    for f in faults:
        print(f"FAIL: {path} {f}")
    if faults:
        return 1
    print(f"{path}: imports {', '.join(pe.imports())}; ASLR (high entropy) and DEP; "
          "icon, version information and manifest")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
