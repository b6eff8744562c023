# The installed size in KiB, for Apps & features: written as an NSIS define to SIZE_FILE.
file(SIZE ${EXE} bytes)
math(EXPR kib "(${bytes} + 1023) / 1024 + 1")
file(WRITE ${SIZE_FILE} "!define SIZE_KB ${kib}\n")
