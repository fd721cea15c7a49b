#include <gtest/gtest.h>

#include "clay/qz_sha256.h"

#include "qz_test_gf.h"

#include <openssl/sha.h>

extern "C" int qz_test_sha256_from_c( void * mem, uchar * out );

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using digest_t = std::array<uchar, 32>;

/* The independent oracle: OpenSSL's libcrypto. */
digest_t
oracle( void const * data, size_t sz ) {
  digest_t d;
  SHA256( (unsigned char const *)data, sz, d.data() );
  return d;
}

digest_t
one_shot( void const * data, size_t sz ) {
  digest_t d;
  EXPECT_EQ( qz_sha256_hash( data, sz, d.data() ), (void *)d.data() );
  return d;
}

std::vector<uchar>
random_bytes( ulong seed, size_t sz ) {
  qz_test::rng r( seed );
  std::vector<uchar> v( sz );
  r.fill( v.data(), sz );
  return v;
}

std::string
hex( digest_t const & d ) {
  static char const digits[] = "0123456789abcdef";
  std::string s;
  for( uchar b : d ) { s += digits[ b >> 4 ]; s += digits[ b & 15 ]; }
  return s;
}

/* An object in suitably aligned memory, formatted by hand (so that these
   tests need nothing but the hashing operations) and started on a new
   message. */
struct Hasher : ::testing::Test {
  alignas( QZ_SHA256_ALIGN ) uchar mem[ QZ_SHA256_FOOTPRINT ];
  qz_sha256_t * sha = (qz_sha256_t *)mem;

  void SetUp() override {
    std::memset( mem, 0, sizeof mem );
    sha->magic = QZ_SHA256_MAGIC;
    ASSERT_EQ( qz_sha256_init( sha ), sha );
  }

  digest_t fini() {
    digest_t d;
    EXPECT_EQ( qz_sha256_fini( sha, d.data() ), (void *)d.data() );
    return d;
  }
};

/* FIPS 180-4 examples (and the usual long-message one), with their digests
   as published, independent of any implementation. */
TEST( Sha256, KnownAnswers ) {
  std::string const million( 1000000, 'a' );
  struct { std::string msg; char const * digest; } const cases[] = {
    { "",    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
    { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
    { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
             "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
    { million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
  };
  for( auto const & c : cases ) {
    SCOPED_TRACE( c.msg.size() );
    EXPECT_EQ( hex( one_shot( c.msg.data(), c.msg.size() ) ), c.digest );
    alignas( QZ_SHA256_ALIGN ) uchar mem[ QZ_SHA256_FOOTPRINT ] = {};
    qz_sha256_t * sha = (qz_sha256_t *)mem;
    digest_t d;
    qz_sha256_fini( qz_sha256_append( qz_sha256_init( sha ), c.msg.data(), c.msg.size() ), d.data() );
    EXPECT_EQ( hex( d ), c.digest );
  }
}

/* Every length from 0 to 300 covers every tail length and both padding
   cases (one or two final blocks) several times over. */
TEST_F( Hasher, EveryShortLengthMatchesOracle ) {
  std::vector<uchar> const msg = random_bytes( 1, 300 );
  for( size_t sz = 0; sz <= 300; sz++ ) {
    SCOPED_TRACE( sz );
    digest_t const want = oracle( msg.data(), sz );
    ASSERT_EQ( one_shot( msg.data(), sz ), want );

    qz_sha256_init( sha );
    qz_sha256_append( sha, msg.data(), sz );
    ASSERT_EQ( fini(), want );

    /* The same message split at every third byte boundary. */
    qz_sha256_init( sha );
    size_t at = sz / 3;
    qz_sha256_append( sha, msg.data(), at );
    qz_sha256_append( sha, msg.data() + at, sz - at );
    ASSERT_EQ( fini(), want );
  }
}

/* Long messages at odd lengths: the run of whole blocks goes to the
   compression in one call. */
TEST_F( Hasher, LongMessagesMatchOracle ) {
  size_t const sizes[] = { ( 1UL << 20 ) - 1, 3UL * ( 1UL << 20 ) + 17, 5UL << 20 };
  for( size_t sz : sizes ) {
    SCOPED_TRACE( sz );
    std::vector<uchar> const msg = random_bytes( sz, sz );
    digest_t const want = oracle( msg.data(), sz );
    EXPECT_EQ( one_shot( msg.data(), sz ), want );
    qz_sha256_init( sha );
    qz_sha256_append( sha, msg.data(), sz );
    EXPECT_EQ( fini(), want );
  }
}

/* Pieces of 1, 63, 64 and 65 bytes and random sizes, in random orders,
   give the one-shot digest; the buffer holds exactly the bytes past the last
   whole block (so an append that fills it compresses at once). */
TEST_F( Hasher, MixedAppendsMatchOneShot ) {
  std::vector<uchar> const msg = random_bytes( 2, 1UL << 16 );
  qz_test::rng r( 3 );
  size_t const pieces[] = { 1, 63, 64, 65 };
  for( int trial = 0; trial < 200; trial++ ) {
    SCOPED_TRACE( trial );
    qz_sha256_init( sha );
    size_t off = 0;
    size_t const total = r.below( msg.size() );
    while( off < total ) {
      size_t piece = r.below( 5 ) < 4 ? pieces[ r.below( 4 ) ] : r.below( 1000 );
      piece = std::min( piece, total - off );
      qz_sha256_append( sha, msg.data() + off, piece );
      off += piece;
      ASSERT_EQ( sha->buf_used, off % 64 );
      ASSERT_EQ( sha->bit_cnt, 8UL * off );
    }
    ASSERT_EQ( fini(), one_shot( msg.data(), total ) );
  }
}

TEST_F( Hasher, EmptyAppendReadsAndChangesNothing ) {
  std::vector<uchar> const msg = random_bytes( 4, 100 );
  for( size_t pre : { 0, 1, 63, 64, 100 } ) {
    SCOPED_TRACE( pre );
    qz_sha256_init( sha );
    qz_sha256_append( sha, msg.data(), pre );
    uchar before[ QZ_SHA256_FOOTPRINT ];
    std::memcpy( before, mem, sizeof before );
    EXPECT_EQ( qz_sha256_append( sha, NULL, 0 ), sha );
    EXPECT_EQ( 0, std::memcmp( before, mem, sizeof before ) );
    EXPECT_EQ( fini(), oracle( msg.data(), pre ) );
  }
}

/* fini leaves the digest bytes in the state and the counts as they were;
   a new init then hashes the next message alone. */
TEST_F( Hasher, FiniThenReuse ) {
  std::vector<uchar> const msg = random_bytes( 5, 200 );
  qz_sha256_append( sha, msg.data(), 150 );
  digest_t const first = fini();
  EXPECT_EQ( first, oracle( msg.data(), 150 ) );
  EXPECT_EQ( 0, std::memcmp( sha->state, first.data(), 32 ) );
  EXPECT_EQ( sha->buf_used, 150UL % 64 );
  EXPECT_EQ( sha->bit_cnt, 8UL * 150 );
  EXPECT_EQ( sha->magic, QZ_SHA256_MAGIC );

  qz_sha256_init( sha );
  qz_sha256_append( sha, msg.data() + 150, 50 );
  EXPECT_EQ( fini(), oracle( msg.data() + 150, 50 ) );
}

/* The digest is written after all input is read: a parent node of a Merkle
   tree is written over its first child. */
TEST( Sha256, OneShotInPlace ) {
  for( size_t sz : { 32, 64, 100, 200 } ) {
    SCOPED_TRACE( sz );
    std::vector<uchar> buf = random_bytes( 6 + sz, sz );
    digest_t const want = oracle( buf.data(), sz );
    EXPECT_EQ( qz_sha256_hash( buf.data(), sz, buf.data() ), (void *)buf.data() );
    EXPECT_EQ( 0, std::memcmp( buf.data(), want.data(), 32 ) );
  }
}

TEST( Sha256, Repeated32MatchesIteratedOracle ) {
  std::vector<uchar> const v = random_bytes( 7, 32 );
  digest_t want;
  std::memcpy( want.data(), v.data(), 32 );
  for( ulong cnt = 0; cnt <= 1000; cnt++ ) {
    if( cnt ) want = oracle( want.data(), 32 );
    if( cnt > 3 && cnt % 100 ) continue;
    SCOPED_TRACE( cnt );
    digest_t got;
    EXPECT_EQ( qz_sha256_hash_32_repeated( v.data(), got.data(), cnt ), (void *)got.data() );
    EXPECT_EQ( got, want );

    /* In place. */
    std::vector<uchar> buf = v;
    EXPECT_EQ( qz_sha256_hash_32_repeated( buf.data(), buf.data(), cnt ), (void *)buf.data() );
    EXPECT_EQ( 0, std::memcmp( buf.data(), want.data(), 32 ) );
  }
  digest_t once;
  qz_sha256_hash_32_repeated( v.data(), once.data(), 1 );
  EXPECT_EQ( once, one_shot( v.data(), 32 ) );
}

/* Object management: memory of two objects' worth, so that a misaligned
   pointer (64 bytes in) still has a whole object's bytes behind it. */
struct Sha256Object : ::testing::Test {
  alignas( QZ_SHA256_ALIGN ) uchar mem[ 2 * QZ_SHA256_FOOTPRINT ];

  void SetUp() override { std::memset( mem, 0xA5, sizeof mem ); }

  /* Runs op with standard error captured and returns what it wrote. */
  template <class Op>
  std::string logged( Op op ) {
    testing::internal::CaptureStderr();
    op();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F( Sha256Object, Lifecycle ) {
  void * p = nullptr;
  qz_sha256_t * sha = nullptr;
  EXPECT_EQ( logged( [&] { p = qz_sha256_new( mem ); sha = qz_sha256_join( p ); } ), "" );
  ASSERT_EQ( p, (void *)mem );
  ASSERT_EQ( sha, (qz_sha256_t *)mem );
  /* new clears the object's bytes, and only those, and stamps the magic. */
  EXPECT_EQ( sha->magic, QZ_SHA256_MAGIC );
  sha->magic = 0;
  for( size_t i = 0; i < QZ_SHA256_FOOTPRINT; i++ ) ASSERT_EQ( mem[ i ], 0 ) << i;
  for( size_t i = QZ_SHA256_FOOTPRINT; i < sizeof mem; i++ ) ASSERT_EQ( mem[ i ], 0xA5 ) << i;
  sha->magic = QZ_SHA256_MAGIC;

  digest_t d;
  qz_sha256_fini( qz_sha256_append( qz_sha256_init( sha ), "abc", 3 ), d.data() );
  EXPECT_EQ( d, oracle( "abc", 3 ) );

  /* delete clears the magic and keeps the rest; the memory no longer joins. */
  uchar before[ QZ_SHA256_FOOTPRINT ];
  std::memcpy( before, mem, sizeof before );
  EXPECT_EQ( logged( [&] { EXPECT_EQ( qz_sha256_delete( qz_sha256_leave( sha ) ), (void *)mem ); } ), "" );
  EXPECT_EQ( sha->magic, 0UL );
  std::memcpy( before + offsetof( qz_sha256_t, magic ), &sha->magic, sizeof sha->magic );
  EXPECT_EQ( 0, std::memcmp( before, mem, sizeof before ) );
  std::string const err = logged( [&] { EXPECT_EQ( qz_sha256_join( mem ), nullptr ); } );
  EXPECT_NE( err.find( "bad magic" ), std::string::npos ) << err;
}

/* Every refusal warns with its own text, returns NULL and writes nothing.
   The misaligned object carries the magic at its field, so the alignment
   test is seen to come first. */
TEST_F( Sha256Object, RefusalsWarnAndReturnNull ) {
  enum { kNull, kMisaligned, kUnformatted };
  struct Case { char const * op; int where; char const * msg; };
  static Case const cases[] = {
    { "new",    kNull,        "NULL shmem"       },
    { "new",    kMisaligned,  "misaligned shmem" },
    { "join",   kNull,        "NULL shsha"       },
    { "join",   kMisaligned,  "misaligned shsha" },
    { "join",   kUnformatted, "bad magic"        },
    { "delete", kNull,        "NULL shsha"       },
    { "delete", kMisaligned,  "misaligned shsha" },
    { "delete", kUnformatted, "bad magic"        },
    { "leave",  kNull,        "NULL sha"         },
  };
  for( Case const & c : cases ) {
    SCOPED_TRACE( std::string( c.op ) + ": " + c.msg );
    std::memset( mem, 0xA5, sizeof mem );
    ulong const magic = QZ_SHA256_MAGIC;
    std::memcpy( mem + 64 + offsetof( qz_sha256_t, magic ), &magic, sizeof magic );
    uchar before[ sizeof mem ];
    std::memcpy( before, mem, sizeof mem );

    void * p = c.where==kNull ? nullptr : c.where==kMisaligned ? (void *)( mem + 64 ) : (void *)mem;
    void * got = mem;
    std::string const err = logged( [&] {
      std::string op = c.op;
      if( op=="new"    ) got = qz_sha256_new( p );
      if( op=="join"   ) got = qz_sha256_join( p );
      if( op=="delete" ) got = qz_sha256_delete( p );
      if( op=="leave"  ) got = qz_sha256_leave( (qz_sha256_t *)p );
    } );
    EXPECT_EQ( got, nullptr );
    EXPECT_NE( err.find( "WARNING" ), std::string::npos ) << err;
    EXPECT_NE( err.find( c.msg ), std::string::npos ) << err;
    EXPECT_NE( err.find( "qz_sha256.cpp" ), std::string::npos ) << err;
    EXPECT_EQ( 0, std::memcmp( before, mem, sizeof mem ) );
  }
}

/* The whole life from C, through the header compiled as C. */
TEST_F( Sha256Object, FromC ) {
  digest_t d;
  EXPECT_EQ( qz_test_sha256_from_c( mem, d.data() ), 1 );
  EXPECT_EQ( d, oracle( "abc", 3 ) );
}

} // namespace
