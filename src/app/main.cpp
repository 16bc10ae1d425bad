#include <cstdio>

int main()
{
    std::fputs("brushwick: the main window is not built yet\n", stderr);
    return 1;
}
