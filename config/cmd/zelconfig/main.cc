/*
 * Reports on standard error and ends with status 1.
 */
#include <cstdio>

int main()
{
    std::fputs("zelconfig: start-up not built yet\n", stderr);
    return 1;
}
