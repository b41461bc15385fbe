/* A process that waits for a signal under the name given, for tests of scripts that find
 * processes in /proc: the name (at most 15 bytes are kept) may hold anything but a NUL.
 *
 *     named_process [--own-session] [--main-ends] NAME
 *
 * --own-session: in a session of its own. --main-ends: the main thread ends and another
 * thread waits, so that /proc shows the process as a zombie while it runs. It ends by
 * itself after a minute, should the test that started it have gone. */
#define _GNU_SOURCE
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

static void *wait_for_signal(void *unused)
{
    (void)unused;
    for (;;)
        pause();
    return NULL;
}

int main(int argc, char **argv)
{
    int own_session = 0, main_ends = 0, i = 1;
    for (; i < argc - 1; i++) {
        if (strcmp(argv[i], "--own-session") == 0)
            own_session = 1;
        else if (strcmp(argv[i], "--main-ends") == 0)
            main_ends = 1;
        else
            break;
    }
    if (i != argc - 1) {
        fprintf(stderr, "usage: %s [--own-session] [--main-ends] NAME\n", argv[0]);
        return 2;
    }
    if (own_session && setsid() < 0) {
        perror("setsid");
        return 1;
    }
    alarm(60);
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
