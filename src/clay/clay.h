#ifndef HEADER_qz_src_clay_clay_h
#define HEADER_qz_src_clay_clay_h

/* Clay code: a minimum-storage regenerating erasure code over GF(2^8).

   A code (n, k, d) stores data in n chunks of chunk_size_bytes each:
   chunks 0..k-1 hold the data, chunks k..n-1 the parity.  Any k chunks
   rebuild all n (erasure decoding), and one lost chunk is rebuilt from d
   helper chunks of which each sends only chunk_size_bytes/q bytes, with
   q = d-k+1 (repair).

   Geometry.  Chunk i is node (x, y) = (i mod q, i / q): position x in group
   y.  A chunk is alpha = q^t sub-chunks (t = n/q), the layers, laid one
   after another, layer 0 first; byte b of layer z of a chunk is its byte
   z*(chunk_size_bytes/alpha) + b.  Chunk sets are 64-bit masks, bit i for
   chunk i.

   Memory.  Every object lives in memory the caller provides and keeps:
   ask for the footprint, hand over a block (32-byte aligned for encoders
   and decoders), build the object with its init.  Nothing here allocates,
   starts threads, takes locks or keeps global state; objects have no
   destructor.  Chunk and payload buffers need no alignment and stay the
   caller's.

   Failure.  A broken precondition logs one ERR line (source file, line,
   function) and ends the process; no function returns an error value.  The
   one soft failure is a repair plan that cannot be made: clay_plan_init
   returns NULL.

   Usage, encoding:
     clay_params_t p = clay_params_init( 16, 10, 13, 1<<20, SHA_256 );
     clay_encoder_t * e = clay_encoder_init( mem, &p );   (clay_encoder_footprint( &p ) bytes)
     clay_encoder_set_data_chunk( e, i, data_i );          (i = 0..k-1)
     clay_encoder_run( e );
     clay_encoder_get_chunk( e, i, out_i );                (i = k..n-1 for the parity)
     clay_encoder_get_merkle_root( e, root, chunk_roots ); (32 and n*32 bytes)

   Usage, repair of chunk `target` (every node computes the same plan):
     helper h:  clay_plan_init( pmem, &p, target, avail );
                clay_plan_chunk_prepare( plan, h, chunk_h, payload );  (clay_plan_chunk_amount bytes)
     repairer:  clay_plan_init( pmem, &p, target, avail );
                dec = clay_decoder_init_with_plan( mem, plan );
                clay_decoder_set_slice( dec, h, payload_h, clay_plan_chunk_amount( plan, h ) );
                clay_decoder_run( dec );
                clay_decoder_get_chunk( dec, target, out ); */

#include "../util/qz_util_base.h"

/* Alignment in bytes of encoder and decoder memory. */
#define CLAY_ALIGN (32UL)

/* Chunk-set masks: bit id stands for chunk id.  64-bit throughout. */
#define CLAY_MASK_SET( id )          ( (ulong)1UL << (id) )
#define CLAY_MASK_IS_SET( mask, id ) ( (int)( ( (ulong)(mask) >> (id) ) & 1UL ) )

/* Merkle hash choice of a code. */
enum merkle_tree_hash_fn {
  NONE    = 0, /* no Merkle roots */
  SHA_256 = 1  /* SHA-256 Merkle roots over 1024-byte samples */
};
typedef enum merkle_tree_hash_fn merkle_tree_hash_fn_t;

/* Parameters of a code, made by clay_params_init and copied by value into
   every encoder, decoder and plan. */
struct clay_params {
  uint  n;                    /* chunks (nodes) */
  uint  k;                    /* data chunks: 0..k-1 */
  uint  d;                    /* helpers of a repair */
  uint  q;                    /* d-k+1: nodes per group, values of a layer digit */
  uint  t;                    /* n/q: groups, digits of a layer index */
  uint  alpha;                /* q^t: layers, i.e. sub-chunks per chunk */
  ulong chunk_size_bytes;     /* bytes of one chunk */
  ulong chunkset_size_bytes;  /* n*chunk_size_bytes */
  uint  n_cubes_per_chunk;    /* chunk_size_bytes/alpha: bytes of one sub-chunk */
  merkle_tree_hash_fn_t hasher;
};
typedef struct clay_params clay_params_t;

/* A repair plan (clay_plan_footprint() bytes of caller memory). */
typedef struct clay_plan clay_plan_t;

/* A decoder (clay_decoder_footprint() bytes, aligned to CLAY_ALIGN). */
typedef struct clay_decoder clay_decoder_t;

/* An encoder: the handle is a decoder whose erased chunks are k..n-1. */
typedef struct clay_encoder clay_encoder_t;

QZ_PROTOTYPES_BEGIN

/* clay_params_init: validates the code (n, k, d) with chunks of
   chunk_size_bytes and returns its parameter record.  Accepted exactly when
   1 <= n <= 32, k <= n, d > k, q = d-k+1 is even, at most 8 and divides n,
   t = n/q <= 8, alpha = q^t <= 8192, and chunk_size_bytes (at most 2^27) is
   a multiple of alpha*1024; with SHA_256 also n is a power of two and
   chunk_size_bytes is 1024 times a power of two.  Ends the process on any
   other input, naming the first rule broken. */
clay_params_t
clay_params_init( uint n, uint k, uint d, ulong chunk_size_bytes, merkle_tree_hash_fn_t hasher );

/* Repair plans ********************************************************/

/* clay_plan_footprint: bytes of memory a plan needs (128). */
ulong
clay_plan_footprint( void );

/* clay_plan_align: alignment of plan memory (that of its 64-bit fields). */
static inline ulong
clay_plan_align( void ) {
  return 8UL;
}

/* clay_plan_init: plans the repair of chunk target_chunk from the chunks in
   available_chunks_mask.  Chooses d helpers: every group mate of the target
   (all must be available), then the other groups position by position
   (position 0 of each group in group order, then position 1, ...).  Writes
   the plan into mem and returns it, or returns NULL when no plan can be
   made: with a WARNING for a target >= n, mask bits at n or above, or the
   target marked available; without a message when a group mate is missing
   or fewer than d helpers are available.  Every node that calls it with the
   same arguments gets the same plan.  params may be the copy inside a plan
   that mem already holds (clay_plan_params), to plan the next target in
   place.  Ends the process if mem or params is NULL.  A decoder built from
   the plan keeps a pointer to it. */
clay_plan_t *
clay_plan_init( void * mem, clay_params_t const * params, ulong target_chunk, ulong available_chunks_mask );

/* clay_plan_chunk_amount: bytes of chunk chunk_idx's helper payload:
   chunk_size_bytes/q for a selected helper, 0 for any other chunk.  Ends
   the process if plan is NULL or chunk_idx >= n. */
ulong
clay_plan_chunk_amount( clay_plan_t const * plan, ulong chunk_idx );

/* clay_plan_cell_included: 1 when layer z of node (x, y) is part of a helper
   payload (the node is a selected helper and the target is red in z), else
   0.  x < q, y < t and z < alpha are the caller's to keep. */
int
clay_plan_cell_included( clay_plan_t const * plan, uint x, uint y, uint z );

/* clay_plan_chunk_prepare: packs the helper payload of chunk chunk_idx from
   the whole stored chunk at chunk_data into out_prepared_chunk: the
   sub-chunks of the repair layers (those in which the target is red) in
   ascending layer order, back to back, clay_plan_chunk_amount bytes, with no
   header.  Writes nothing for a chunk that is not a helper.  The buffers
   must not overlap.  Ends the process on a NULL argument or
   chunk_idx >= n. */
void
clay_plan_chunk_prepare( clay_plan_t const * plan, ulong chunk_idx, uchar const * chunk_data, uchar * out_prepared_chunk );

/* clay_plan_target_chunk: the chunk the plan rebuilds. */
ulong
clay_plan_target_chunk( clay_plan_t const * plan );

/* clay_plan_available_chunks_mask: the mask of the d selected helpers (not
   the availability mask given to clay_plan_init). */
ulong
clay_plan_available_chunks_mask( clay_plan_t const * plan );

/* clay_plan_params: the plan's own copy of the parameters. */
clay_params_t const *
clay_plan_params( clay_plan_t const * plan );

/* Decoders ************************************************************/

/* clay_decoder_footprint: bytes of memory a decoder (or encoder) for these
   parameters needs: the record, two regions of n chunks and the Merkle
   scratch.  Ends the process if params is NULL. */
ulong
clay_decoder_footprint( clay_params_t const * params );

/* clay_decoder_init_mds: builds an erasure decoder in mem (32-byte aligned,
   clay_decoder_footprint bytes; its former contents do not matter) for the
   chunks of erased_chunks_mask, at most n-k of them.  The caller then
   supplies at least every other chunk whole with clay_decoder_set_slice and
   runs it; the run rebuilds all n chunks.  Ends the process if params is
   NULL, the mask names a chunk >= n or more than n-k chunks, or mem is NULL
   or misaligned. */
clay_decoder_t *
clay_decoder_init_mds( void * mem, ulong erased_chunks_mask, clay_params_t const * params );

/* clay_decoder_init_with_plan: builds a repair decoder in mem for the plan
   (which must outlive the decoder and not overlap mem).  The caller then
   supplies every selected helper's payload and runs it; the run rebuilds
   the target chunk.  Ends the process if plan or mem is NULL or mem is
   misaligned. */
clay_decoder_t *
clay_decoder_init_with_plan( void * mem, clay_plan_t const * plan );

/* clay_decoder_set_slice: hands chunk chunk_idx's data to the decoder,
   which copies it: a whole chunk (buffer_sz = chunk_size_bytes) for an
   erasure decoder, or the helper payload of clay_plan_chunk_prepare
   (buffer_sz = clay_plan_chunk_amount) for a repair decoder.  A repeated
   chunk overwrites the earlier one.  Ends the process if dec or buffer is
   NULL, chunk_idx >= n, or buffer_sz is not the expected size. */
void
clay_decoder_set_slice( clay_decoder_t * dec, ulong chunk_idx, uchar const * buffer, ulong buffer_sz );

/* clay_decoder_run: decodes.  An erasure decoder ends with all n chunks
   populated, a repair decoder with the target chunk populated.  Ends the
   process if dec is NULL, an erasure decoder holds fewer than k chunks, a
   repair decoder misses a helper's payload, the supplied chunks do not
   determine every layer (a repair decoder: every repair layer, which a
   code with k = 0 can leave undetermined), or the supplied data do not lie
   on one codeword ("reedsol failed err=-1"). */
void
clay_decoder_run( clay_decoder_t * dec );

/* clay_decoder_get_chunk: copies chunk chunk_idx (chunk_size_bytes bytes)
   into buffer.  The chunk must be populated: supplied whole, or rebuilt by a
   run.  Ends the process otherwise, or if dec or buffer is NULL or
   chunk_idx >= n. */
void
clay_decoder_get_chunk( clay_decoder_t const * dec, ulong chunk_idx, uchar * buffer );

/* clay_decoder_reset: forgets every chunk and payload received (or
   rebuilt), keeping the parameters, mode, plan and layer order, for another
   decode of the same kind.  Ends the process if dec is NULL. */
void
clay_decoder_reset( clay_decoder_t * dec );

/* clay_decoder_params: the decoder's own copy of the parameters, valid as
   long as its memory.  Ends the process if dec is NULL. */
clay_params_t const *
clay_decoder_params( clay_decoder_t const * dec );

/* Encoders ************************************************************/

/* clay_encoder_footprint: bytes of memory an encoder needs (the same as a
   decoder's).  Ends the process if params is NULL. */
ulong
clay_encoder_footprint( clay_params_t const * params );

/* clay_encoder_init: builds an encoder in mem (32-byte aligned,
   clay_encoder_footprint bytes; former contents do not matter), with no data
   chunk set.  Call it again on the same memory to encode other data.  Ends
   the process if mem or params is NULL or mem is misaligned. */
clay_encoder_t *
clay_encoder_init( void * mem, clay_params_t const * params );

/* clay_encoder_set_data_chunk: copies data chunk chunk_idx (< k;
   chunk_size_bytes bytes at buffer) into the encoder; setting it again
   replaces it.  Ends the process if enc or buffer is NULL or chunk_idx >= k. */
void
clay_encoder_set_data_chunk( clay_encoder_t * enc, ulong chunk_idx, uchar const * buffer );

/* clay_encoder_run: computes the parity chunks.  Every data chunk must have
   been set (else the process ends).  Running again after changing a data
   chunk ends the process ("reedsol failed err=-1") when the code has parity
   chunks (k < n): initialise anew instead. */
void
clay_encoder_run( clay_encoder_t * enc );

/* clay_encoder_get_chunk: copies chunk chunk_idx (chunk_size_bytes bytes)
   into buffer: a data chunk once set, a parity chunk after the run.  Ends
   the process otherwise, or if enc or buffer is NULL or chunk_idx >= n. */
void
clay_encoder_get_chunk( clay_encoder_t const * enc, ulong chunk_idx, uchar * buffer );

/* clay_encoder_get_merkle_root: the Merkle roots of the encoder's n chunks,
   exactly as clay_decoder_get_merkle_root (to which it hands its arguments)
   computes them.  Available after clay_encoder_run; before it the process
   ends naming the lowest chunk not yet present. */
void
clay_encoder_get_merkle_root( clay_encoder_t * const enc, uchar * root, uchar * chunk_roots );

/* Merkle roots *********************************************************

   With hasher SHA_256, each chunk is committed to by the root of a binary
   SHA-256 hash tree over its 1024-byte samples (SAMPLE_SIZE): a leaf is the
   digest of one sample, a node the digest of the 64 bytes of its left
   child's digest followed by its right child's.  No tag, index, length or
   padding enters any hash, and every level has an even number of hashes
   (the sample count and n are powers of two).  The root of a chunk set is
   the same reduction over the n chunk roots in chunk order, so it is also
   the root of one balanced tree over all samples of all chunks.  Hashes are
   32 raw digest bytes.  With hasher NONE nothing is hashed and the outputs,
   though written, carry no meaning. */

/* clay_decoder_get_merkle_root: writes the root of chunk i to bytes
   32*i..32*i+31 of chunk_roots (n*32 bytes) for every chunk, and, when root
   is not NULL, the root over the chunk roots to the 32 bytes at root (which
   must not overlap chunk_roots).  Every chunk must be populated: supplied
   whole to an erasure decoder, or rebuilt by its run (a repair decoder
   never holds them all).  Leaves are hashed straight from the decoder's
   chunks; the decoder's Merkle scratch and chunk_roots serve as work space
   during the call, so one decoder and one output buffer serve one call at
   a time.  The chunks, flags and parameters stay unchanged.  Ends the
   process if dec or chunk_roots is NULL or a chunk is not populated (the
   chunks below it may already have their roots written). */
void
clay_decoder_get_merkle_root( clay_decoder_t * const dec, uchar * root, uchar * chunk_roots );

/* clay_decoder_generate_merkle_root_in_place: reduces the num_hashes 32-byte
   hashes at hashes, pairwise and level by level, in place, and copies the
   top hash to the 32 bytes at root.  num_hashes must be 0, 1 or a power of
   two; with 0 or 1 the first 32 bytes of hashes are copied unchanged.  The
   buffer holds intermediate hashes afterwards.  Of dec only the hasher is
   read.  Checks none of its arguments. */
void
clay_decoder_generate_merkle_root_in_place( clay_decoder_t * const dec, uchar * hashes, ulong num_hashes, uchar * root );

/* clay_decoder_noop_hash: the hash of hasher NONE; reads and writes
   nothing and returns NULL. */
void *
clay_decoder_noop_hash( void const * _data, ulong sz, void * _hash );

QZ_PROTOTYPES_END

#endif /* HEADER_qz_src_clay_clay_h */
