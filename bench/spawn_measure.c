/* spawn_measure RUNS INPUT PROGRAM [ARG...]
 *
 * Runs PROGRAM RUNS times, standard input from the file INPUT, standard
 * output and error to /dev/null, and prints one line per run: the wall time
 * in nanoseconds and the peak resident memory in KiB that wait4 reports.
 * Built small and static, so that the pages of the measuring process, which
 * the kernel counts into the child's peak until it execs, stay negligible.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: spawn_measure RUNS INPUT PROGRAM [ARG...]\n");
    return 2;
  }
  int runs = atoi(argv[1]);
  for (int i = 0; i < runs; ++i) {
    int in = open(argv[2], O_RDONLY);
    int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0) {
      perror("open");
      return 1;
    }
    long long t0 = now_ns();
    pid_t pid = vfork();
    if (pid == 0) {
      dup2(in, 0);
      dup2(null, 1);
      dup2(null, 2);
      execv(argv[3], argv + 3);
      _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) {
      perror("spawn");
      return 1;
    }
    long long t1 = now_ns();
    close(in);
    close(null);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "%s did not exit with 0 (status %d)\n", argv[3], status);
      return 1;
    }
    printf("%lld %ld\n", t1 - t0, usage.ru_maxrss);
  }
  return 0;
}
