// The program the layer checks link every object of one layer into (cmake/Layers.cmake); it is
// never run.
int main()
{
    return 0;
}
