/* Loaded ahead of the C library into a program under test: a look-up of a name ending in
   ".stalled.test" never answers, as with a resolver that has gone away; every other name is looked
   up as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <string.h>
#include <unistd.h>

int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints, struct addrinfo **res) {
    static const char suffix[] = ".stalled.test";
    const size_t length = node ? strlen(node) : 0, suffixLength = sizeof suffix - 1;
    if (length >= suffixLength && strcmp(node + length - suffixLength, suffix) == 0)
        for (;;)
            pause();
    int (*next)(const char *, const char *, const struct addrinfo *, struct addrinfo **) =
        (int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **))dlsym(RTLD_NEXT,
                                                                                               "getaddrinfo");
    return next ? next(node, service, hints, res) : EAI_FAIL;
}
