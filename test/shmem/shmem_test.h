#ifndef HEADER_qz_test_shmem_shmem_test_h
#define HEADER_qz_test_shmem_shmem_test_h

/* Helpers of the shared-memory tests: a capture of standard error, boot
   and halt of the module, the calling thread's memory policy read straight
   from the kernel, what the process has mapped, free huge pages, private
   temporary directories with an optional hugetlbfs mount, and a child
   process that sees a made-up sysfs topology. */

#include <gtest/gtest.h>

#include "util/shmem/qz_shmem_private.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace shmem_test {

/* Standard error redirected into an anonymous file while the object
   lives; take() returns the text so far and empties it. */
struct ErrCapture {
  int saved = -1;
  int fd    = -1;
  ErrCapture();
  ~ErrCapture();
  std::string take();
};

/* Boots the module from the command line {"test", "--shmem-path", base}
   with QZ_SHMEM_PATH unset (base NULL: no option, the default); halt()
   halts it.  Both keep their log lines off the test's standard error,
   boot unless told to be loud (as a death test needs). */
void boot( char const * base = "/mnt/.qz", bool quiet = true );
void halt();

/* Fixture: the module booted on the default base for the test's length. */
class Booted : public ::testing::Test {
protected:
  void SetUp() override    { boot(); }
  void TearDown() override { halt(); }
};

/* The calling thread's memory policy, read with the system call itself. */
struct Policy {
  int   mode = -1;
  ulong mask[ 16 ] = { 0UL };
  bool operator==( Policy const & o ) const;
};
Policy policy();
/* Sets the calling thread's policy to mode over the nodes in mask0 (the
   first 64 nodes); returns 0 or errno. */
int set_policy( int mode, ulong mask0 );

/* Whether another thread can take the module's lock now. */
bool lock_free();

/* Whether any byte of [addr, addr+sz) is mapped, and whether any mapping of
   the file at path exists, from /proc/self/maps. */
bool mapped( void const * addr, ulong sz );
bool file_mapped( std::string const & path );

/* Bytes of locked memory of the process (VmLck). */
ulong locked_bytes();

/* Free 2 MiB pages of the pool on node. */
ulong free_huge_pages( ulong node );

/* The NUMA node of each online CPU, from /sys/devices/system/node/node<N>/
   cpulist (an oracle independent of the module's sysfs walk). */
std::vector<ulong> cpu_nodes();

/* Writes sz bytes of 'x' to a new file at path (mode 0600); 0 or errno. */
int write_file( std::string const & path, ulong sz );

/* Makes a new file at path (mode 0600) of size sz by truncation alone, so
   that it holds no data (in a hugetlbfs mount no page either); 0 or
   errno. */
int sized_file( std::string const & path, ulong sz );

/* The number of descriptors the process has open. */
ulong open_fds();

/* A private temporary directory removed with everything in it at the end.
   mount_huge() makes dir/.huge (or dir/<under>) a hugetlbfs mount of 2 MiB
   pages, in a mount namespace of this process's own (unshared on first
   use, so the mount can never outlive the process); it returns "" or why
   it could not. */
struct TempDir {
  std::string              path;
  std::vector<std::string> mounts;
  TempDir();
  ~TempDir();
  std::string mount_huge( char const * under = ".huge" );
};

/* What a child process produced: its wait status, standard error and the
   text its body returned. */
struct Child {
  int         status = -1;
  std::string err;
  std::string out;
  bool        exited_ok() const;
};

/* Runs body in a forked child whose /sys/devices/system is a fresh tmpfs
   (in a private mount namespace) holding the directories dirs and the files
   files (path relative to /sys/devices/system, text).  The child writes the
   body's text, or "SKIP: <reason>" when it cannot make the tree, and ends
   with status 0 unless the body ends it otherwise. */
Child in_fake_sysfs( std::vector<std::string> const & dirs,
                     std::vector<std::pair<std::string, std::string>> const & files,
                     std::function<std::string()> const & body );

/* A fake topology of cpu_cnt CPUs, cpu i on node cpu_node[i], and nodes
   0 to node_cnt-1 (some may have no CPU). */
void fake_topology( std::vector<ulong> const & cpu_node, ulong node_cnt,
                    std::vector<std::string> & dirs,
                    std::vector<std::pair<std::string, std::string>> & files );

} // namespace shmem_test

/* Skips the test unless the child could build its tree. */
#define SHMEM_SKIP_UNLESS_CHILD_RAN( child ) do {                              \
    if( (child).out.rfind( "SKIP: ", 0 )==0 ) GTEST_SKIP() << (child).out;     \
  } while(0)

#endif /* HEADER_qz_test_shmem_shmem_test_h */
