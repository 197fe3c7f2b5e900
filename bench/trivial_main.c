/* A program that does nothing: the baseline of a program's start. */
int main(void)
{
    return 0;
}
