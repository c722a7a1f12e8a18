/* A GTK module that only tells where it was loaded: the tests of the elevated road
 * publish it as the XSETTINGS value Gtk/Modules on their display, as a program of the
 * player's session could, and read the record. When a process loads it, its constructor
 * appends "uid=U euid=E pid=P" to the file of its own path with ".log" added, which the
 * test makes writable for everyone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void Probe(void) __attribute__((constructor));

static void Probe(void) {
    Dl_info info;
    if (!dladdr((void*)&Probe, &info) || !info.dli_fname) return;
    char path[4096];
    if (snprintf(path, sizeof path, "%s.log", info.dli_fname) >= (int)sizeof path) return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    char line[128];
    const int length = snprintf(line, sizeof line, "uid=%d euid=%d pid=%d\n", (int)getuid(), (int)geteuid(),
                                (int)getpid());
    if (length > 0) (void)!write(fd, line, (size_t)length);
    close(fd);
}

void gtk_module_init(int* argc, char*** argv) {
    (void)argc;
    (void)argv;
}
