#!/usr/bin/env python3
"""Derives the fixed-salt, fixed-vector record used by EncryptionTest.

Deliberately written apart from the C++ cipher and in its plainest form: a
byte-wise Rijndael over a 4 x Nb state straight from the cipher's definition
(no tables, no word tricks), PBKDF2 from Python's hashlib, base64 from the
standard library. The block cipher is first checked against the same published
known-answer vectors the C++ test uses, so the record below is the product of
independently verified pieces, not of the code under test.

Run: python3 tests/src/crypto/storage_vector.py
"""
import base64
import hashlib


def xtime(a):
    a <<= 1
    return (a ^ 0x11B) if a & 0x100 else a


def mul(a, b):
    p = 0
    while b:
        if b & 1:
            p ^= a
        a = xtime(a)
        b >>= 1
    return p


def inverse(a):
    return next((b for b in range(1, 256) if mul(a, b) == 1), 0)


def sbox_value(x):
    b = inverse(x)
    s = 0x63
    for i in range(5):
        s ^= ((b << i) | (b >> (8 - i))) & 0xFF
    return s


SBOX = [sbox_value(x) for x in range(256)]
INV_SBOX = [SBOX.index(x) for x in range(256)]
NB, NK, NR = 8, 8, 14
SHIFTS = (0, 1, 3, 4)  # row offsets for eight columns


def key_expansion(key):
    w = [list(key[4 * i:4 * i + 4]) for i in range(NK)]
    rcon = 1
    for i in range(NK, NB * (NR + 1)):
        t = list(w[i - 1])
        if i % NK == 0:
            t = [SBOX[b] for b in t[1:] + t[:1]]
            t[0] ^= rcon
            rcon = xtime(rcon)
        elif i % NK == 4:
            t = [SBOX[b] for b in t]
        w.append([a ^ b for a, b in zip(w[i - NK], t)])
    return w


def to_state(block):
    return [[block[r + 4 * c] for c in range(NB)] for r in range(4)]


def from_state(s):
    return bytes(s[r][c] for c in range(NB) for r in range(4))


def add_round_key(s, w, rnd):
    for c in range(NB):
        for r in range(4):
            s[r][c] ^= w[rnd * NB + c][r]


def mix(s, m):
    for c in range(NB):
        col = [s[r][c] for r in range(4)]
        for r in range(4):
            s[r][c] = mul(m[0], col[r]) ^ mul(m[1], col[(r + 1) % 4]) ^ \
                mul(m[2], col[(r + 2) % 4]) ^ mul(m[3], col[(r + 3) % 4])


def encrypt_block(block, w):
    s = to_state(block)
    add_round_key(s, w, 0)
    for rnd in range(1, NR + 1):
        s = [[SBOX[b] for b in row] for row in s]
        s = [row[SHIFTS[r]:] + row[:SHIFTS[r]] for r, row in enumerate(s)]
        if rnd != NR:
            mix(s, (2, 3, 1, 1))
        add_round_key(s, w, rnd)
    return from_state(s)


def decrypt_block(block, w):
    s = to_state(block)
    add_round_key(s, w, NR)
    for rnd in range(NR - 1, -1, -1):
        s = [row[-SHIFTS[r]:] + row[:-SHIFTS[r]] if SHIFTS[r] else row for r, row in enumerate(s)]
        s = [[INV_SBOX[b] for b in row] for row in s]
        add_round_key(s, w, rnd)
        if rnd != 0:
            mix(s, (14, 11, 13, 9))
    return from_state(s)


KNOWN_ANSWERS = [
    ("2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"),
    ("80" + "00" * 31, "00" * 32,
     "e62abce069837b65309be4eda2c0e149fe56c07b7082d3287f592c4a4927a277"),
    ("00" * 32, "80" + "00" * 31,
     "159a08e46e616e6e9978502010daff922eb362e77dcaaf02eaeb7354eb8b8dba"),
]

for key, plain, cipher in KNOWN_ANSWERS:
    w = key_expansion(bytes.fromhex(key))
    assert encrypt_block(bytes.fromhex(plain), w).hex() == cipher, key
    assert decrypt_block(bytes.fromhex(cipher), w).hex() == plain, key

PASS_PHRASE = "k3y0f7h3s70r3d5av3s1n7h3g4m3xyz9"
SALT = bytes(range(0x00, 0x20))
IV = bytes(range(0xA0, 0xC0))
PLAIN = '{"UserId":"p-1","Dollar":1500,"Name":"Zoë €"}'

key = hashlib.pbkdf2_hmac("sha1", PASS_PHRASE.encode("utf-8"), SALT, 1000, 32)
w = key_expansion(key)
data = PLAIN.encode("utf-8")
pad = 32 - len(data) % 32
data += bytes([pad]) * pad
out, prev = b"", IV
for i in range(0, len(data), 32):
    prev = encrypt_block(bytes(a ^ b for a, b in zip(data[i:i + 32], prev)), w)
    out += prev
print("key   ", key.hex())
print("record", base64.b64encode(SALT + IV + out).decode())
