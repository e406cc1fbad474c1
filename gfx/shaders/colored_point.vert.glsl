#version 330 core

// Centre x, y in window pixels, then the radius in pixels.
layout(location = 0) in vec3 aCenterRadius;
layout(location = 1) in vec4 aColor;

uniform float uNDCNearClip = -1.0;
uniform vec2 uScreenDimension = vec2(1280.0, 800.0);

const float smoothingBorder = 1.0;

out vec2 vCenter;
out vec4 vColor;
out float vRadius;

void main() {
    gl_Position = vec4(aCenterRadius.xy / uScreenDimension * 2.0 - 1.0, uNDCNearClip, 1.0);
    gl_PointSize = 2.0 * (aCenterRadius.z + smoothingBorder);
    vCenter = aCenterRadius.xy;
    vColor = aColor;
    vRadius = aCenterRadius.z;
}
