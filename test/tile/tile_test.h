#ifndef HEADER_qz_test_tile_tile_test_h
#define HEADER_qz_test_tile_tile_test_h

/* Helpers of the tile tests. */

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qz_tile_test {

/* The CPUs this process may run on, lowest first, as the system lists
   them. */
std::vector<unsigned long> allowed_cpus();

/* s escaped for a POSIX extended regular expression (unanchored), so that
   a death test can look for the text s. */
std::string re( std::string const & s );

/* Makes a fatal line end the process with status 1 instead of an abort
   (no core dumps) and turns core dumps off, for death tests. */
void quiet_deaths();

/* Standard error redirected into an anonymous file while the object
   lives. */
struct StderrCapture {
  int saved = -1;
  int fd    = -1;
  StderrCapture();
  ~StderrCapture();
  std::string take();   /* the text so far; empties the capture */
};

/* Counts the occurrences of needle in text. */
size_t count( std::string const & text, std::string const & needle );

/* Runs body on a new thread and waits for it.  A new thread takes the
   next log thread id when it first needs one, which is what booting a
   group asks of its caller. */
void on_new_thread( std::function<void()> const & body );

/* Whether a thread of this process may give itself nice -19. */
bool can_raise_priority();

} // namespace qz_tile_test

#endif /* HEADER_qz_test_tile_tile_test_h */
