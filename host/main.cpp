#include <cstdio>
int main()
{
    std::puts("r10host: usage: r10host --params FILE [--pdf FILE]");
    return 0;
}
