/* A process that waits for a signal under the name given, for tests of scripts that find
 * processes in /proc: the name (at most 15 bytes are kept) may hold anything but a NUL.
 *
 *     named_process TEST_PID [--own-session] [--main-ends] NAME
 *
 * It ends by itself once the process TEST_PID has gone, so that nothing outlives a test
 * that is killed, also in a session of its own where no script ends it.
 * --own-session: in a session of its own. --main-ends: the main thread ends and another
 * thread waits, so that /proc shows the process as a zombie while it runs. */
#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

static pid_t test_pid;

/* Until a signal ends the process, or the test has gone. */
static void *wait_for_signal(void *unused)
{
    struct timespec const tenth = { 0, 100000000 };
    (void)unused;
    while (kill(test_pid, 0) == 0 || errno == EPERM)
        nanosleep(&tenth, NULL);
    exit(0);
}

int main(int argc, char **argv)
{
    int own_session = 0, main_ends = 0, i = 2;
    if (argc < 3 || (test_pid = (pid_t)atoi(argv[1])) <= 0)
        i = argc; /* the usage below */
    for (; i < argc - 1; i++) {
        if (strcmp(argv[i], "--own-session") == 0)
            own_session = 1;
        else if (strcmp(argv[i], "--main-ends") == 0)
            main_ends = 1;
        else
            break;
    }
    if (i != argc - 1) {
        fprintf(stderr, "usage: %s TEST_PID [--own-session] [--main-ends] NAME\n", argv[0]);
        return 2;
    }
    if (own_session && setsid() < 0) {
        perror("setsid");
        return 1;
    }
    /* Before the thread starts: a thread takes its name from the one that starts it. */
    if (prctl(PR_SET_NAME, argv[i], 0, 0, 0) != 0) {
        perror("prctl");
        return 1;
    }
    if (main_ends) {
        pthread_t thread;
        int const error = pthread_create(&thread, NULL, wait_for_signal, NULL);
        if (error != 0) {
            fprintf(stderr, "pthread_create: %s\n", strerror(error));
            return 1;
        }
        pthread_exit(NULL);
    }
    wait_for_signal(NULL);
    return 0;
}
