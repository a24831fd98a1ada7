// Linked with the whole of one client library and nothing but what that library links: it builds
// only while every object of the library finds what it refers to below it, so a library that
// reaches up to one it does not link fails here rather than in the program that happens to link both.
int main()
{
    return 0;
}
