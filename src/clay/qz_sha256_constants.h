#ifndef HEADER_qz_src_clay_qz_sha256_constants_h
#define HEADER_qz_src_clay_qz_sha256_constants_h

/* SHA-256 initial hash value H(0): the first 32 bits of the fractional parts
   of the square roots of the first eight primes, 2 to 19. */

#define QZ_SHA256_INITIAL_A (0x6a09e667U)
#define QZ_SHA256_INITIAL_B (0xbb67ae85U)
#define QZ_SHA256_INITIAL_C (0x3c6ef372U)
#define QZ_SHA256_INITIAL_D (0xa54ff53aU)
#define QZ_SHA256_INITIAL_E (0x510e527fU)
#define QZ_SHA256_INITIAL_F (0x9b05688cU)
#define QZ_SHA256_INITIAL_G (0x1f83d9abU)
#define QZ_SHA256_INITIAL_H (0x5be0cd19U)

#endif /* HEADER_qz_src_clay_qz_sha256_constants_h */
