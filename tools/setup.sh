# Sourced by tools/demo and tools/test: installs what the build and the checks need.
# As root it runs apt-get for the missing packages; otherwise it prints the one line to run.

VINDRA_PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libgtest-dev libgmock-dev
    libbenchmark-dev zlib1g-dev fontconfig fonts-dejavu-core
    gdal-bin python3-gdal python3-openpyxl python3-scipy python3-shapely python3-pyproj proj-bin
    libreoffice-calc-nogui
    unzip zip libxml2-utils libpolyclipping-dev libdeflate-dev libgdal-dev
    libgeos-dev libcgal-dev)   # GEOS and CGAL: peers of the passes and terrain model benchmarks

vindra_setup() {
    local missing=()
    local p
    for p in "${VINDRA_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        if [ "$(id -u)" = 0 ]; then
            export DEBIAN_FRONTEND=noninteractive
            apt-get update -qq
            apt-get install -y -qq --no-install-recommends "${missing[@]}"
        else
            echo "Faltam pacotes. Rode como root:"
            echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
            return 1
        fi
    fi
    export LANG=pt_BR.UTF-8
    unset LC_ALL
}

# vindra_build <source> <build folder> [ninja targets...]: everything when no target is named.
vindra_build() {
    local root=$1 build=$2
    shift 2
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    ninja -C "$build" "$@"
}
