/*
 * Keeps the identity that log lines carry: application, host, group and user for the whole
 * process, and thread, CPU and OS thread id for each thread. The user id and the per-thread values
 * have a set flag; a getter that finds its flag clear derives the default, stores it through the
 * matching setter and returns it. A reset clears values and flags, so later reads derive them
 * afresh.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include "qz_log_private.h"
#include "../cstr/qz_cstr.h"
#include "../tile/qz_cpuset.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Process-wide identity: plain variables written by the boots, the halt and
   the setters. */
static ulong qz_log_private_app_id_v;
static char  qz_log_private_app_v[ QZ_LOG_NAME_MAX ];
static ulong qz_log_private_host_id_v;
static char  qz_log_private_host_v[ QZ_LOG_NAME_MAX ];
static ulong qz_log_private_group_id_v;
static char  qz_log_private_group_v[ QZ_LOG_NAME_MAX ];
// Zero is a real user id (root's), so the value alone cannot tell whether it was set.
static int   qz_log_private_user_id_is_set;
static ulong qz_log_private_user_id_v;
static char  qz_log_private_user_v[ QZ_LOG_NAME_MAX ];

/* The calling thread's identity, each value with its own set flag. */
static QZ_TL int   qz_log_private_thread_id_is_set;
static QZ_TL ulong qz_log_private_thread_id_v;
static QZ_TL int   qz_log_private_thread_is_set;
static QZ_TL char  qz_log_private_thread_v[ QZ_LOG_NAME_MAX ];
static QZ_TL int   qz_log_private_cpu_id_is_set;
static QZ_TL ulong qz_log_private_cpu_id_v;
static QZ_TL int   qz_log_private_cpu_is_set;
static QZ_TL char  qz_log_private_cpu_v[ QZ_LOG_NAME_MAX ];
static QZ_TL int   qz_log_private_tid_is_set;
static QZ_TL ulong qz_log_private_tid_v;

extern "C" {

ulong qz_log_private_thread_id_ctr;

}

/* Copies name into the QZ_LOG_NAME_MAX-byte buf, cut to 39 characters.
   Copying a name onto itself changes nothing. */
static void
_log_name_copy( char * buf, char const * name ) {
  // The getters hand out these buffers themselves, so a caller can pass one straight back; source
  // and destination would then overlap.
  if( name == buf ) return;
  qz_cstr_ncpy( buf, name, QZ_LOG_NAME_MAX );
}

static inline int
_log_name_is_empty( char const * name ) {
  return !name || !name[0];
}

extern "C" {

void qz_log_private_app_id_set  ( ulong app_id   ) { qz_log_private_app_id_v   = app_id;   }
void qz_log_private_host_id_set ( ulong host_id  ) { qz_log_private_host_id_v  = host_id;  }
void qz_log_private_group_id_set( ulong group_id ) { qz_log_private_group_id_v = group_id; }

void
qz_log_private_user_id_set( ulong user_id ) {
  qz_log_private_user_id_v      = user_id;
  qz_log_private_user_id_is_set = 1;
}

// Only NULL is replaced here: an empty app name stays empty, while the host, group and user
// setters substitute their placeholder for both.
void
qz_log_private_app_set( char const * app ) {
  _log_name_copy( qz_log_private_app_v, app ? app : "[app]" );
}

void
qz_log_private_host_set( char const * host ) {
  _log_name_copy( qz_log_private_host_v, _log_name_is_empty( host ) ? "[host]" : host );
}

void
qz_log_private_group_set( char const * group ) {
  _log_name_copy( qz_log_private_group_v, _log_name_is_empty( group ) ? "[group]" : group );
}

void
qz_log_private_user_set( char const * user ) {
  _log_name_copy( qz_log_private_user_v, _log_name_is_empty( user ) ? "[user]" : user );
}

// Leaves the thread name alone: a thread already named "3" after its default id keeps that name
// when the id becomes 7, until qz_log_thread_set is called again.
void
qz_log_private_thread_id_set( ulong thread_id ) {
  qz_log_private_thread_id_v      = thread_id;
  qz_log_private_thread_id_is_set = 1;
}

void
qz_log_thread_set( char const * thread ) {
  if( _log_name_is_empty( thread ) ) {
    // Asking for the id here may draw a new number from the shared counter.
    qz_cstr_printf( qz_log_private_thread_v, QZ_LOG_NAME_MAX, NULL, "%lu", qz_log_thread_id() );
  } else {
    _log_name_copy( qz_log_private_thread_v, thread );
  }
  qz_log_private_thread_is_set = 1;
}

void
qz_log_private_cpu_id_set( ulong cpu_id ) {
  qz_log_private_cpu_id_v      = cpu_id;
  qz_log_private_cpu_id_is_set = 1;
}

// Without a name, one is built from the CPU affinity: "e" and the error code if the query fails,
// "ec" for a count of 0 or above 1024, the bare index for one CPU, "f" and the first index for
// several. CPU 5 alone gives "5"; CPUs 2 to 7 give "f2".
void
qz_log_cpu_set( char const * cpu ) {
  if( _log_name_is_empty( cpu ) ) {
    char * name = qz_log_private_cpu_v;
    QZ_CPUSET_DECL( set );
    int r = qz_cpuset_getaffinity( 0UL, set );
    if( r ) {
      qz_cstr_printf( name, QZ_LOG_NAME_MAX, NULL, "e%i", r );
    } else {
      ulong cnt = qz_cpuset_cnt( set );
      if( !cnt || cnt > 1024UL ) qz_cstr_printf( name, QZ_LOG_NAME_MAX, NULL, "ec" );
      else if( cnt == 1UL )      qz_cstr_printf( name, QZ_LOG_NAME_MAX, NULL, "%lu",  qz_cpuset_first( set ) );
      else                       qz_cstr_printf( name, QZ_LOG_NAME_MAX, NULL, "f%lu", qz_cpuset_first( set ) );
    }
  } else {
    _log_name_copy( qz_log_private_cpu_v, cpu );
  }
  qz_log_private_cpu_is_set = 1;
}

void
qz_log_private_tid_set( ulong tid ) {
  qz_log_private_tid_v      = tid;
  qz_log_private_tid_is_set = 1;
}

ulong        qz_log_app_id  ( void ) { return qz_log_private_app_id_v;   }
ulong        qz_log_host_id ( void ) { return qz_log_private_host_id_v;  }
ulong        qz_log_group_id( void ) { return qz_log_private_group_id_v; }
// The pointer leads to the stored buffer, not a copy, so a later set or reset changes the text its
// holder sees.
char const * qz_log_app     ( void ) { return qz_log_private_app_v;      }
char const * qz_log_host    ( void ) { return qz_log_private_host_v;     }
char const * qz_log_group   ( void ) { return qz_log_private_group_v;    }
char const * qz_log_user    ( void ) { return qz_log_private_user_v;     }

ulong
qz_log_thread_id( void ) {
  // The atomic add returns the old count, so threads asking at the same moment draw different
  // numbers, starting at 0. A thread whose id was set beforehand draws none.
  if( QZ_UNLIKELY( !qz_log_private_thread_id_is_set ) )
    qz_log_private_thread_id_set( QZ_ATOMIC_FETCH_AND_ADD( &qz_log_private_thread_id_ctr, 1UL ) );
  return qz_log_private_thread_id_v;
}

ulong
qz_log_cpu_id( void ) {
  if( QZ_UNLIKELY( !qz_log_private_cpu_id_is_set ) ) qz_log_private_cpu_id_set( qz_log_private_cpu_id_default() );
  return qz_log_private_cpu_id_v;
}

ulong
qz_log_tid( void ) {
  if( QZ_UNLIKELY( !qz_log_private_tid_is_set ) ) qz_log_private_tid_set( qz_log_private_tid_default() );
  return qz_log_private_tid_v;
}

ulong
qz_log_user_id( void ) {
  if( QZ_UNLIKELY( !qz_log_private_user_id_is_set ) ) qz_log_private_user_id_set( (ulong)getuid() );
  return qz_log_private_user_id_v;
}

char const *
qz_log_thread( void ) {
  if( QZ_UNLIKELY( !qz_log_private_thread_is_set ) ) qz_log_thread_set( NULL );
  return qz_log_private_thread_v;
}

char const *
qz_log_cpu( void ) {
  if( QZ_UNLIKELY( !qz_log_private_cpu_is_set ) ) qz_log_cpu_set( NULL );
  return qz_log_private_cpu_v;
}

// ULONG_MAX is returned both when the affinity cannot be read and when the first index is not
// below 1024.
ulong
qz_log_private_cpu_id_default( void ) {
  QZ_CPUSET_DECL( set );
  if( qz_cpuset_getaffinity( 0UL, set ) ) return ULONG_MAX;
  ulong first = qz_cpuset_first( set );
  return first < 1024UL ? first : ULONG_MAX;
}

ulong
qz_log_private_tid_default( void ) {
  long tid = syscall( SYS_gettid );
  return tid > 0L ? (ulong)tid : ULONG_MAX;
}

int
qz_log_group_id_query( ulong group_id ) {
  // Compared before the range check, so the process's own group id counts as live even while it is
  // still 0.
  if( group_id == qz_log_group_id() ) return QZ_LOG_GROUP_ID_QUERY_LIVE;
  // kill takes 0 and negative ids as process groups, so 0 and values too large for a positive
  // pid_t must not reach it.
  if( !group_id || group_id > (ulong)INT_MAX ) return QZ_LOG_GROUP_ID_QUERY_INVAL;
  // Signal 0 delivers nothing; it only checks that the process exists and may be signalled. EPERM
  // therefore still means that it exists.
  if( !kill( (pid_t)group_id, 0 ) ) return QZ_LOG_GROUP_ID_QUERY_LIVE;
  if( errno == ESRCH ) return QZ_LOG_GROUP_ID_QUERY_DEAD;
  if( errno == EPERM ) return QZ_LOG_GROUP_ID_QUERY_PERM;
  return QZ_LOG_GROUP_ID_QUERY_FAIL;
}

void
qz_log_private_identity_reset( void ) {
  qz_log_private_user_v[0]      = '\0';
  qz_log_private_user_id_v      = 0UL;
  qz_log_private_user_id_is_set = 0;
  qz_log_private_group_v[0]     = '\0';
  qz_log_private_group_id_v     = 0UL;
  qz_log_private_host_v[0]      = '\0';
  qz_log_private_host_id_v      = 0UL;
  qz_log_private_thread_id_ctr  = 0UL;
  qz_log_private_app_v[0]       = '\0';
  qz_log_private_app_id_v       = 0UL;

  // These are thread-local, so other threads keep the ids and names they have already stored.
  qz_log_private_tid_v            = 0UL; qz_log_private_tid_is_set       = 0;
  qz_log_private_cpu_v[0]         = '\0'; qz_log_private_cpu_is_set      = 0;
  qz_log_private_cpu_id_v         = 0UL; qz_log_private_cpu_id_is_set    = 0;
  qz_log_private_thread_v[0]      = '\0'; qz_log_private_thread_is_set   = 0;
  qz_log_private_thread_id_v      = 0UL; qz_log_private_thread_id_is_set = 0;
}

}
