#version 330 core

// Window pixels.
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec4 aColor;

uniform float uNDCNearClip = -1.0;
uniform vec2 uScreenDimension = vec2(1280.0, 800.0);

out vec4 vColor;

void main() {
    gl_Position = vec4(aPosition / uScreenDimension * 2.0 - 1.0, uNDCNearClip, 1.0);
    vColor = aColor;
}
