#!/bin/sh
# Renders the PNG artwork from its SVG sources. The PNGs are kept in the tree, so the build
# never needs these tools; run this after changing an SVG.
# Needs: librsvg2-bin (rsvg-convert), imagemagick (convert), fonts-dejavu-core (the lettering).
set -eu
cd "$(dirname "$0")"

# /usr/local/bin may hold a stand-in for ImageMagick's convert.
convert=/usr/bin/convert

rsvg-convert VarnelLogo.svg -o VarnelLogo.png

# The window icon is plain RGB: drop the (fully opaque) alpha channel.
rsvg-convert VarnelIcon.svg | "$convert" png:- -strip -alpha off -define png:color-type=2 VarnelIcon.png
