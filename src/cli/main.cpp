#include <cstdio>

int main()
{
    std::fputs("brushwick-report: not built yet\n", stderr);
    return 1;
}
