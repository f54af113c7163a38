// A library for the tests to load: the Windows build's stand-in for the
// add-on file the host holds loaded while a swap renames it.
extern "C" __declspec(dllexport) int TalveroLoadedAnswer()
{
    return 42;
}
