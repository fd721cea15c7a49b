#ifndef HEADER_qz_src_communication_qz_comm_constants_h
#define HEADER_qz_src_communication_qz_comm_constants_h

/* Constants shared with the storage service that moves chunks between
   nodes. */

/* SAMPLE_SIZE: bytes in one sample of a chunk.  Every sub-chunk of a Clay
   code is a whole number of samples, and a sample is one leaf of a chunk's
   Merkle tree. */
#define SAMPLE_SIZE 1024

#endif /* HEADER_qz_src_communication_qz_comm_constants_h */
