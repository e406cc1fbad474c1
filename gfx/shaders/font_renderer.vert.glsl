#version 330 core

// x, y in window pixels, then texture u, v.
layout(location = 0) in vec4 aPositionTexCoord;
layout(location = 1) in vec4 aColor;

uniform float uNDCNearClip = -1.0;
uniform vec2 uScreenDimension = vec2(1280.0, 800.0);

out vec2 vTexCoord;
out vec4 vColor;

void main() {
    gl_Position = vec4(aPositionTexCoord.xy / uScreenDimension * 2.0 - 1.0, uNDCNearClip, 1.0);
    vTexCoord = aPositionTexCoord.zw;
    vColor = aColor;
}
