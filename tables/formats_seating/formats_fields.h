#pragma once
// The fields of TFORMATS.DBF in declared order: X(name, type, width, decimals).
// Record of 230 bytes with the deletion flag; the file also carries FVER, which is not declared.
#define ADMITRON_FORMATS_FIELDS(X) \
  X(FOID, C, 4, 0) \
  X(FODE, C, 45, 0) \
  X(FORI, C, 1, 0) \
  X(FSID, C, 1, 0) \
  X(FHIG, N, 6, 3) \
  X(FWID, N, 6, 3) \
  X(SUBH, N, 6, 3) \
  X(SUBW, N, 6, 3) \
  X(NSUB, N, 2, 0) \
  X(SCAL, N, 5, 2) \
  X(FSCL, N, 5, 2) \
  X(XDEV, N, 4, 0) \
  X(YDEV, N, 4, 0) \
  X(SDEV, N, 4, 0) \
  X(X1UP, N, 6, 3) \
  X(Y1UP, N, 6, 3) \
  X(X2UP, N, 6, 3) \
  X(Y2UP, N, 6, 3) \
  X(X3UP, N, 6, 3) \
  X(Y3UP, N, 6, 3) \
  X(X4UP, N, 6, 3) \
  X(Y4UP, N, 6, 3) \
  X(X5UP, N, 6, 3) \
  X(Y5UP, N, 6, 3) \
  X(X6UP, N, 6, 3) \
  X(Y6UP, N, 6, 3) \
  X(X7UP, N, 6, 3) \
  X(Y7UP, N, 6, 3) \
  X(X8UP, N, 6, 3) \
  X(Y8UP, N, 6, 3) \
  X(X9UP, N, 6, 3) \
  X(Y9UP, N, 6, 3) \
  X(X10UP, N, 6, 3) \
  X(Y10UP, N, 6, 3) \
  X(SHIG, N, 5, 0) \
  X(SWID, N, 5, 0)
