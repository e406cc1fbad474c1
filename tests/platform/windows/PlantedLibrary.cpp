// A DLL that the library-search tests plant where a search may look, under their own names.
extern "C" __declspec(dllexport) int korvidPlantedLibrary() {
    return 1;
}
